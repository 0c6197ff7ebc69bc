#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with the sanitizers; warnings are
# errors) and runs each briefly with a fixed seed. The fuzz build keeps
# scripts from the outside world and bounds their runs, so the macro stays
# in and run_fuzz runs whole scripts. Each run ends with its count of
# executions.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
echo "== fuzz targets =="
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DVELK_SANITIZE=ON -DVELK_FUZZ=ON \
  -DVELK_BENCH=OFF -DVELK_WERROR=ON >/dev/null
targets=$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
# shellcheck disable=SC2086
cmake --build build/fuzz -j "$jobs" --target $targets base_fuzz_build_test
# The sandbox and the run bound first: the targets rely on them. (Standard
# error holds only the stops the scripts meet.)
build/fuzz/tests/base_fuzz_build_test --gtest_brief=1 2>/dev/null
# Five targets share the three minutes that four had.
seconds=${VELK_FUZZ_SECONDS:-36}
for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  log="build/fuzz/$name.log"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "-- $name (${seconds}s)"
  # Scripts write to standard error too: only the output's last lines are
  # kept, and shown when the target fails.
  status=0
  "$target" -seed=1 -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 80 >"$log" || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log"
    exit "$status"
  fi
  grep -E '^(Done |stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$log"
done
