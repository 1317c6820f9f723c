#!/usr/bin/env bash
# Runs the soak run inside a private session bus, with private settings and home.
# Usage: bench/soak.sh [build dir] [cycles]   (default: build/ of the source tree, 200 cycles)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
exec "$root/bench/private-session.sh" "$build/bench/bench_soak" "$@"
