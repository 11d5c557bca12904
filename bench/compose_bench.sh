#!/usr/bin/env bash
# Times `pyrelume-cli compose` over a night of synthetic captures with one job and with two,
# from an optimised build (default: build/), per frame, with the peak memory. Given a second
# build (an older checkout, say), runs the two in turn, round after round, so a busy machine
# slows both alike.
#   bench/compose_bench.sh [BUILD_DIR] [FRAMES] [SIDE] [OTHER_BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
frames=${2:-20}
side=${3:-2048}
other=${4:+$(cd "$4" && pwd)}
rounds=${5:-1}
night=$(mktemp -d)
trap 'rm -rf "$night"' EXIT

for i in $(seq -w 1 "$frames"); do
    "$build/bench/make-sun" "$night/sun_$i.tif" "$side" "$side"
done
cp "$build"/bin/*.bmp "$build"/bin/*.PNG "$night/" 2>/dev/null || true

for _ in $(seq "$rounds"); do
    for jobs in 1 2; do
        for program in "$build" $other; do
            rm -rf "$night/processed" "$night/pyrelume.ini"
            start=$EPOCHREALTIME
            /usr/bin/time -f %M -o "$night/peak" "$program/bin/pyrelume-cli" --home "$night" \
                compose "$night"/sun_*.tif --camera-bit 12 --colorize target --format jpg \
                --jobs "$jobs" > /dev/null
            end=$EPOCHREALTIME
            awk -v s="$start" -v e="$end" -v n="$frames" -v side="$side" -v jobs="$jobs" \
                -v peak="$(cat "$night/peak")" -v program="$program" 'BEGIN {
                    printf "%s x %s, --jobs %s: %6.0f ms a frame, peak %5.0f MiB  %s\n",
                           side, side, jobs, (e - s) * 1000 / n, peak / 1024, program }'
        done
    done
done
