#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release build with the benchmarks and runs each; every line they print is a
# figure, `name: value unit`.
#
#   ./bench.sh          every benchmark but the soak: about ten minutes
#   ./bench.sh --long   and the soak too: half an hour of the real executable (soak_bench)
set -euo pipefail
cd "$(dirname "$0")"
long=false
if [[ "${1:-}" == "--long" ]]; then long=true; fi
scripts/install-deps.sh bench  # the desktop benchmarks run the program on an Xvfb and a sound server, as the tests do
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPENDULIX_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
for bench in build-bench/bench/*_bench; do
  if [[ "$bench" == */soak_bench ]] && ! $long; then continue; fi
  "$bench" 2>/dev/null
done
