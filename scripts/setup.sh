#!/usr/bin/env bash
# Installs what building and testing velk needs on Debian 12: the build
# tools and libraries from Debian, and Nushell 0.80 from the npm registry
# into .nushell/ (the user's own Nushell and its configuration stay untouched).
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

packages=(cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libre2-dev libmsgpack-cxx-dev libutf8proc-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

if [ ! -x .nushell/node_modules/@nushell/linux-x64/bin/nu ]; then
  mkdir -p .nushell
  (cd .nushell && npm install --no-audit --no-fund --silent nushell@0.80.0 >/dev/null)
fi
