#!/usr/bin/env bash
# Sets up (build tools, Nushell 0.80 into .nushell/), builds velk and runs a
# velk script as the velk-nu command of that Nushell, which prints the
# script's value. Usage: scripts/run.sh [SCRIPT.velk [ARG...]]
# (examples/hello.velk when no script is given). The plugin is registered in
# a throw-away configuration: the user's own Nushell setup stays untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target nu_plugin_velk >&2

script=${1:-examples/hello.velk}
[ $# -gt 0 ] && shift
if [ ! -f "$script" ]; then
  echo "run.sh: no such script: $script" >&2
  exit 2
fi
script=$(realpath "$script")

# A Nushell double-quoted string holding $1.
nu_quote() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

args=""
for a in "$@"; do args+=" $(nu_quote "$a")"; done

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/nushell"
: > "$config/plugin.nu"
: > "$config/config.nu"
: > "$config/env.nu"

nu="$root/.nushell/node_modules/@nushell/linux-x64/bin/nu"
XDG_CONFIG_HOME="$config" "$nu" --no-std-lib \
  --config "$config/config.nu" --env-config "$config/env.nu" --plugin-config "$config/plugin.nu" \
  -c "register $(nu_quote "$root/build/release/nu_plugin_velk"); velk-nu $(nu_quote "$script") [$args]"
