#!/usr/bin/env bash
# Runs the lookup benchmark inside a private session bus, with private settings and home.
# Usage: bench/lookup.sh [build dir] [track changes per source]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exec "$root/bench/private-session.sh" "$build/bench/bench_lookup" "${@:2}"
