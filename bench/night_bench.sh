#!/usr/bin/env bash
# A night made into a movie against the same night composed to JPEG alone: the cost of turning,
# cropping, aligning and encoding, as the ratio of the medians of paired runs, and the movie
# run's peak memory.
#   bench/night_bench.sh [BUILD_DIR] [FRAMES] [SIDE] [ROUNDS] [MOVIE_SIDE]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
frames=${2:-190}
side=${3:-2048}
rounds=${4:-3}
movie_side=${5:-1024}
night=$(mktemp -d)
trap 'rm -rf "$night"' EXIT

for i in $(seq -w 1 "$frames"); do
    "$build/bench/make-sun" "$night/sun_$i.tif" "$side" "$side" 2.5
done
cp "$build"/bin/*.bmp "$night/" 2>/dev/null || true

# Seconds a run of compose with these options takes; its peak memory in $night/peak (KiB).
run() {
    rm -rf "$night/processed" "$night"/night.* "$night/pyrelume.ini"
    local start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$night/peak" "$build/bin/pyrelume-cli" --home "$night" compose \
        "$night"/sun_*.tif --camera-bit 12 --colorize target --format jpg --jobs 2 "$@" >/dev/null
    awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", e - s }'
}

plain=()
movie=()
peaks=()
for _ in $(seq "$rounds"); do
    plain+=("$(run)")
    movie+=("$(run --north-up --time 2024-08-05T09:40Z --crop 1.4 --size "$movie_side" \
        --animate "$night/night.mp4" --fps 10)")
    peaks+=("$(cat "$night/peak")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
p=$(median "${plain[@]}")
m=$(median "${movie[@]}")
peak=$(median "${peaks[@]}")
awk -v p="$p" -v m="$m" -v n="$frames" -v side="$side" -v ms="$movie_side" -v peak="$peak" \
    -v r="$rounds" 'BEGIN {
    printf "%d frames of %d x %d, medians of %d paired runs on 2 jobs\n", n, side, side, r
    printf "  compose to JPEG:                   %7.1f s\n", p
    printf "  north up, %d px crops and MP4:   %7.1f s   ratio %.2f (goal <= 1.25)\n", ms, m, m / p
    printf "  peak memory of the movie run:      %7.0f MiB (goal < 400)\n", peak / 1024 }'
