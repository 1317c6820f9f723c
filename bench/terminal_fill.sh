#!/usr/bin/env bash
# Runs the terminal-fill benchmark of yolvi-cli inside a private session bus, with private
# settings and home.
# Usage: bench/terminal_fill.sh [build dir]   (default: build/ of the source tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exec "$root/bench/private-session.sh" "$build/bench/bench_terminal_fill"
