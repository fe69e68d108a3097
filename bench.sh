#!/usr/bin/env bash
# Builds the release build with the benchmarks and runs each; every line they print is a
# figure, `name: value unit`.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh bench  # the desktop benchmarks run the program on an Xvfb and a sound server, as the tests do
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPENDULIX_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
for bench in build-bench/bench/*_bench; do
  "$bench" 2>/dev/null
done
