#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test: all of them under AddressSanitizer and
# UndefinedBehaviorSanitizer (the end-to-end tests under an Xvfb of their own among them), the
# threading tests also under ThreadSanitizer, and the Windows program's under wine. Any report
# fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=$(nproc)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# A test that runs past its time is ended and named: two minutes, ten times what the slowest unit
# test takes under the sanitizers on a busy machine; tests that need longer set their own
# TIMEOUT (the end-to-end ones, the real-time sound tests, the package check).
test_timeout=120

# First the Windows program, cross-built with mingw-w64, and its tests under wine in a prefix of
# the build's own; the end-to-end tests below run its exe too (pendulix_windows_test).
echo "== Windows, under wine"
scripts/build-windows.sh test zip
ctest --test-dir build-windows --output-on-failure --timeout "$test_timeout" -j"$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPENDULIX_TESTS=ON -DPENDULIX_SANITIZE=address \
  -DPENDULIX_WINDOWS_BUILD=build-windows >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --timeout "$test_timeout" -j"$jobs" -LE 'e2e|realtime'
# Tests on real time and real displays run one at a time, with the processors to themselves.
ctest --test-dir build-asan --output-on-failure --timeout "$test_timeout" -L 'e2e|realtime'

echo "== ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DPENDULIX_TESTS=ON -DPENDULIX_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$jobs"
ctest --test-dir build-tsan --output-on-failure --timeout "$test_timeout" -j"$jobs" -L threading
