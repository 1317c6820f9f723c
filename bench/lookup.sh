#!/usr/bin/env bash
# Runs the lookup benchmark like the sync one: bench/lookup.sh [build dir]
exec env YOLVI_BENCH_PROGRAM=bench_lookup "$(dirname "$0")/sync.sh" "$@"
