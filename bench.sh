#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release build with the benchmarks and runs each; every line they print is a
# figure, `name: value unit`. What a benchmark says on stderr goes to build-bench/logs/NAME.log;
# one that fails is named on stderr with its log, the others still run, and the status is 1.
#
#   ./bench.sh          every benchmark but the soak: about half an hour
#   ./bench.sh --long   and the soak too: half an hour of the real executable (soak_bench)
#
# With a Windows build (scripts/build-windows.sh) in build-windows/ or $PENDULIX_WINDOWS_BUILD,
# wine_bench runs its exe under wine beside the Linux executable too; without one it is not built.
set -euo pipefail
cd "$(dirname "$0")"
long=false
if [[ "${1:-}" == "--long" ]]; then long=true; fi
scripts/install-deps.sh bench  # the desktop benchmarks run the program on an Xvfb and a sound server, as the tests do
windows_build=$(realpath -m "${PENDULIX_WINDOWS_BUILD:-build-windows}")
if [[ ! -f "$windows_build/pendulix.exe" || ! -f "$windows_build/drums.sf2" ]]; then
  windows_build=
  rm -f build-bench/bench/wine_bench  # of an earlier Windows build, since gone
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPENDULIX_BENCH=ON -DPENDULIX_WINDOWS_BUILD="$windows_build" >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
mkdir -p build-bench/logs
failed=()
for bench in build-bench/bench/*_bench; do
  if [[ "$bench" == */soak_bench ]] && ! $long; then continue; fi
  name=$(basename "$bench")
  log=build-bench/logs/$name.log
  status=0
  "$bench" 2>"$log" || status=$?
  if ((status != 0)); then
    echo "bench.sh: $name failed with status $status; what it said on stderr ($log):" >&2
    sed 's/^/  /' "$log" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]} > 0)); then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
