#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds velk and runs every test:
# an optimised g++ build, a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz targets run briefly), and a
# clang ThreadSanitizer build of every test. Warnings are errors in all of
# them (VELK_WERROR), as this script knows its compilers.
#
# The sanitizer build runs the tests with the interpreter's fast paths
# switched off (VELK_FAST_PATHS=OFF), so the general paths beside them are
# tested too; a second one with the fast paths builds only the plugin, and
# generated scripts run through both plugins must give the same bytes
# (tests/differential/run.py).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# No include may run upward in the layers of src/layers.txt.
python3 scripts/check-layers

bash scripts/setup.sh

export VELK_NU="$root/.nushell/node_modules/@nushell/linux-x64/bin/nu"

echo "== g++ optimised build =="
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== clang AddressSanitizer + UndefinedBehaviorSanitizer build, fast paths off =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
asan_flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
  -DVELK_SANITIZE=ON -DVELK_BENCH=OFF -DVELK_WERROR=ON)
cmake -S . -B build/asan "${asan_flags[@]}" -DVELK_FAST_PATHS=OFF >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure

echo "== the same with fast paths: the plugin only =="
cmake -S . -B build/asan-fast "${asan_flags[@]}" -DVELK_FAST_PATHS=ON >/dev/null
cmake --build build/asan-fast -j "$jobs" --target nu_plugin_velk

echo "== generated scripts: fast paths against general paths =="
python3 tests/differential/run.py build/asan-fast/nu_plugin_velk build/asan/nu_plugin_velk

bash scripts/fuzz.sh

echo "== clang ThreadSanitizer build =="
# Every test runs, so whatever starts a thread (script threads, library calls
# from them, stops that travel to a waiter) is covered without a list to keep.
# Left out: the million-level value tests, which start no thread and take
# minutes under the sanitizer's lock bookkeeping.
export TSAN_OPTIONS=halt_on_error=1
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DVELK_TSAN=ON -DVELK_BENCH=OFF -DVELK_WERROR=ON >/dev/null
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan -j "$jobs" --output-on-failure -E '^VDataDeep\.'

