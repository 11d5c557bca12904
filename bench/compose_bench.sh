#!/usr/bin/env bash
# Times `pyrelume-cli compose` over a night of synthetic captures with one job
# and with two, from an optimised build (default: build/).
#   bench/compose_bench.sh [BUILD_DIR] [FRAMES] [SIDE]
set -euo pipefail
build=${1:-build}
frames=${2:-20}
side=${3:-2048}
night=$(mktemp -d)
trap 'rm -rf "$night"' EXIT

for i in $(seq -w 1 "$frames"); do
    "$build/bench/make-sun" "$night/sun_$i.tif" "$side" "$side"
done
cp "$build"/bin/*.bmp "$build"/bin/*.PNG "$night/" 2>/dev/null || true

for jobs in 1 2; do
    rm -rf "$night/processed"
    start=$(date +%s.%N)
    "$build/bin/pyrelume-cli" --home "$night" compose "$night"/sun_*.tif \
        --camera-bit 12 --colorize target --format jpg --jobs "$jobs" > /dev/null
    end=$(date +%s.%N)
    echo "jobs $jobs: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s for $frames frames of $side x $side"
done
