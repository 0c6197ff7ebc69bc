#!/usr/bin/env bash
# The quick loop between edits, on a machine that scripts/setup.sh has set
# up: the layer check, one incremental build (RelWithDebInfo, in build/dev)
# and its tests. Further words go to ctest, e.g. `-R Macro` for some tests.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 scripts/check-layers
cmake -S . -B build/dev -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_BENCH=OFF >/dev/null
cmake --build build/dev -j "$(nproc)"
VELK_NU="$(pwd)/.nushell/node_modules/@nushell/linux-x64/bin/nu" \
  ctest --test-dir build/dev -j "$(nproc)" --output-on-failure "$@"
