#!/usr/bin/env bash
# The proof-of-work search of publishing to LRCLIB beside OpenSSL's own SHA-256 on this machine:
# `openssl speed -evp sha256` for 64-byte inputs on one core and on every core (-multi), then
# bench_publish, and the ratios of hashes per second per core.
# Usage: bench/publish.sh [build dir] [seconds per rate] [challenges]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-3}
challenges=${3:-20}
cores=$(nproc)

# "sha256  188001.17k": thousands of bytes a second, in 64-byte inputs.
openssl_rate() {
  openssl speed "$@" -evp sha256 -bytes 64 -seconds "$seconds" 2>/dev/null \
    | awk '$1 == "sha256" { v = $2; sub(/k$/, "", v); printf "%.0f\n", v * 1000 / 64 }'
}
one=$(openssl_rate)
all=$(openssl_rate -multi "$cores")
ours=$("$build/bench/bench_publish" "$seconds" "$challenges")
value() { awk -v key="$1" '$1 == key { print $2 }' <<<"$ours"; }
threads=$(value threads)

echo "cores: $cores (the search uses $threads threads)"
echo "openssl speed -evp sha256, 64-byte inputs (2 blocks each):"
echo "  one core:          $one hashes/s"
echo "  all cores:         $all hashes/s ($((all / cores)) per core)"
echo "nonce search, 32-byte prefix and the digits (1 block each):"
echo "  one core:          $(value hashes_per_second_one_core) hashes/s"
every=$(value hashes_per_second_all_cores)
echo "  all cores:         $every hashes/s ($((every / threads)) per core)"
awk -v a="$(value hashes_per_second_one_core)" -v b="$one" -v c="$(value hashes_per_second_all_cores)" \
    -v d="$all" -v t="$threads" -v n="$cores" 'BEGIN {
  printf "ratio one core:     %.2f of openssl (target at least 0.80)\n", a / b
  printf "ratio per core, all cores busy: %.2f of openssl -multi (target at least 0.80)\n", (c / t) / (d / n)
  printf "ratio per core, all cores busy, against openssl on one core: %.2f\n", (c / t) / b
}'
echo "challenges of LRCLIB's base target 000000FF00..00 ($challenges, every core):"
echo "  median $(value solve_ms_median) ms, mean $(value solve_ms_mean) ms, max $(value solve_ms_max) ms" \
     "(target under 1000 ms), $(value solve_hashes_mean) hashes on average"
