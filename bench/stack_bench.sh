#!/usr/bin/env bash
# Times `pyrelume-cli stack` on a 12-bit SER of synthetic full-disk frames through moving air,
# from an optimised build (default: build/), with two jobs: frames a second and peak memory.
#   bench/stack_bench.sh [BUILD_DIR] [FRAMES] [SIDE]     (default 1000 frames of 2048 x 2048)
# The video takes FRAMES x SIDE^2 x 2 bytes in a temporary folder (8.4 GB for the default).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
frames=${2:-1000}
side=${3:-2048}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$build/bench/make-video" "$folder/sun.ser" "$frames" "$side"
start=$EPOCHREALTIME
/usr/bin/time -f %M -o "$folder/peak" "$build/bin/pyrelume-cli" stack "$folder/sun.ser" \
    --jobs 2 --output "$folder/out" > "$folder/log"
end=$EPOCHREALTIME
cat "$folder/log"
awk -v s="$start" -v e="$end" -v n="$frames" -v side="$side" -v peak="$(cat "$folder/peak")" \
    'BEGIN { printf "%d frames of %d x %d in %.1f s: %.2f frames/s, peak memory %.0f MiB\n",
             n, side, side, e - s, n / (e - s), peak / 1024 }'
