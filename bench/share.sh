#!/usr/bin/env bash
# Runs the share benchmark inside a private session bus, with private settings and home.
# Usage: bench/share.sh [build dir]   (default: build/ of the source tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exec "$root/bench/private-session.sh" "$build/bench/bench_share"
