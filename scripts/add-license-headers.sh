#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts an SPDX-License-Identifier line atop every source file of the project (C++, CMake, shell,
# Python) that lacks one: the first line, or the second after a #! line. Running it again changes
# nothing. With --check it changes nothing and lists the files that lack the line, failing if
# there are any (the test license_headers_check).
#   scripts/add-license-headers.sh [--check]
set -euo pipefail

# All in one function, read whole before it runs: the script is among the files it changes.
main() {
  cd "$(dirname "$0")/.."
  readonly identifier="SPDX-License-Identifier: GPL-3.0-or-later"
  check=false
  [[ "${1:-}" == "--check" ]] && check=true

  # The project's files: those git knows of, or every file outside build folders in a tree that
  # is not a git checkout.
  project_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      git ls-files
    else
      find . -path ./.git -prune -o -path './build*' -prune -o -type f -print | sed 's|^\./||'
    fi
  }

  # How a file's comments begin ("//" or "#"), or nothing for a file that is not source.
  comment_of() {
    case "$1" in
      *.cpp | *.cc | *.h | *.hpp) echo "//" ;;
      CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) echo "#" ;;
      *)
        # A script without an extension, by its #! line.
        [[ "$(head -c 2 "$1" | tr -d '\0')" == "#!" ]] || return 0
        [[ "$(head -n 1 "$1")" =~ ^#!.*(sh|bash|python3?)( |$) ]] && echo "#"
        ;;
    esac
    return 0
  }

  missing=0
  while IFS= read -r file; do
    [[ -f "$file" ]] || continue
    comment=$(comment_of "$file")
    [[ -n "$comment" ]] || continue
    [[ "$(head -n 2 "$file")" == *"SPDX-License-Identifier:"* ]] && continue
    if $check; then
      echo "no SPDX-License-Identifier line: $file"
      missing=$((missing + 1))
      continue
    fi
    temporary=$(mktemp)
    if [[ "$(head -n 1 "$file")" == "#!"* ]]; then
      { head -n 1 "$file"; echo "$comment $identifier"; tail -n +2 "$file"; } >"$temporary"
    else
      { echo "$comment $identifier"; cat "$file"; } >"$temporary"
    fi
    # Written into the file itself, which keeps its permissions.
    cat "$temporary" >"$file"
    rm -f "$temporary"
  done < <(project_files)

  if $check && ((missing > 0)); then
    echo "$missing files lack the line: scripts/add-license-headers.sh adds it"
    exit 1
  fi
  exit 0
}

main "$@"
