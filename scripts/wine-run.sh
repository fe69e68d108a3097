#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine in a prefix of the build's own, made on first use, quietly
# (no debug channels, no dialogs, no .NET or browser installers) and with its exit status:
#   scripts/wine-run.sh program.exe [arguments...]
# PENDULIX_WINEPREFIX names the prefix (default: wine-prefix in the build folder the program
# is in, the nearest folder above it with a CMakeCache.txt, else beside the program). Several
# runs may start at once: the first makes the prefix while the others wait for it.
set -euo pipefail

program=$1
shift
build_folder() {
  local folder
  folder=$(cd "$(dirname "$program")" && pwd)
  while [[ "$folder" != / ]]; do
    [[ -f "$folder/CMakeCache.txt" ]] && { echo "$folder"; return; }
    folder=$(dirname "$folder")
  done
  cd "$(dirname "$program")" && pwd
}
prefix=${PENDULIX_WINEPREFIX:-$(build_folder)/wine-prefix}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || command -v wine || true)
[[ -n "$wine" ]] || { echo "wine-run.sh: no wine; scripts/install-deps.sh test installs it" >&2; exit 127; }

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [[ ! -f "$prefix/.made" ]]; then
    # Made without a display, so that no window of wine's own asks anything.
    DISPLAY= "$wine" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$prefix/.made"
  fi
) 9>"$prefix.lock"

exec "$wine" "$program" "$@"
