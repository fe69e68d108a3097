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

# The soundfont the zip's drum kit is cut from, FluidR3_GM (MIT): the installed one, or else
# Debian's package unpacked into the build, not installed: installed, it would become the
# machine's default General MIDI soundfont, which the Linux program plays.
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
if [[ ! -f "$soundfont" ]]; then
  unpacked="$build/soundfonts/fluid-soundfont-gm"
  soundfont="$unpacked/usr/share/sounds/sf2/FluidR3_GM.sf2"
  if [[ ! -f "$soundfont" ]]; then
    mkdir -p "$build/soundfonts"
    rm -f "$build"/soundfonts/fluid-soundfont-gm_*.deb
    (cd "$build/soundfonts" && apt-get download -qq fluid-soundfont-gm)
    dpkg-deb -x "$build"/soundfonts/fluid-soundfont-gm_*.deb "$unpacked"
  fi
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPENDULIX_TESTS="$tests" -DPENDULIX_DRUM_KIT_SOURCE="$(realpath "$soundfont")" >/dev/null
cmake --build "$build" -j"$(nproc)"
if $zip; then
  (cd "$build" && cpack -G ZIP)
fi
