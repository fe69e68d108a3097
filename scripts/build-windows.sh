#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Pendulix for 64-bit Windows into build-windows/: pendulix.exe, and with "zip" the
# Windows zip (cpack), with "test" also the test programs, which run under wine
# (ctest --test-dir build-windows). Installs what is missing first (the cross compiler, wine,
# Link's headers, the soundfont the drum kit is cut from).
#   scripts/build-windows.sh [test] [zip]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
zip=false
for argument in "$@"; do
  case $argument in
    test) tests=ON ;;
    zip) zip=true ;;
    *) echo "usage: scripts/build-windows.sh [test] [zip]" >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh windows

build=${PENDULIX_WINDOWS_BUILD:-build-windows}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPENDULIX_TESTS="$tests" >/dev/null
cmake --build "$build" -j"$(nproc)"
if $zip; then
  (cd "$build" && cpack -G ZIP)
fi
