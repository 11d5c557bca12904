#!/usr/bin/env bash
# What full-depth results cost beside 8-bit ones: `pyrelume-cli compose --composite seamless
# --colorize target` writing --depth 16 TIFF and PNG, against the same build's --format jpg
# run. Each round runs jpg, tif and png in turn, so a busy machine slows all three alike;
# the table gives the medians of the per-round ratios of elapsed and of processor time
# (user and system, every thread: on a machine shared with other work the steadier of the
# two) and each side's median elapsed time a frame. Then the sizes of the 16-bit results against zlib level 6 over the same filtered
# rows and strips (bench/zlib6_sizes.py).
#   bench/depth16_bench.sh [BUILD_DIR] [ROUNDS]
# SIDES (default "2048 4096"), JOBS (default "1 2") and FRAMES (frames a run, default 2)
# pick the rows. The frames and results live under TMPDIR (default /tmp): every result is
# synced to disk, so the disk behind it counts in the times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
sides=${SIDES:-"2048 4096"}
jobs_list=${JOBS:-"1 2"}
frames=${FRAMES:-2}
for tool in "$build/bin/pyrelume-cli" "$build/bench/make-sun"; do
    [[ -x $tool ]] || { echo "depth16_bench: build $tool first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/bin/*.bmp "$build"/bin/*.PNG "$work/" 2>/dev/null || true

# One run: the seconds it took (from the shell's microsecond clock) and its processor seconds.
compose() {
    local format=$1 jobs=$2
    shift 2
    rm -rf "$work/processed"
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$build/bin/pyrelume-cli" --home "$work" compose \
        "$work"/sun_*.tif --camera-bit 12 --composite seamless --colorize target \
        --format "$format" "$@" --jobs "$jobs" > /dev/null
    local end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" '{ printf "%.6f %.2f", e - s, $1 + $2 }' "$work/cpu"
}

printf '%-6s %4s %-5s %8s %9s %12s %12s\n' side jobs kind ratio 'cpu ratio' 'a frame' 'jpg a frame'

for side in $sides; do
    rm -f "$work"/sun_*.tif
    for i in $(seq "$frames"); do
        "$build/bench/make-sun" "$work/sun_$i.tif" "$side" "$side"
    done
    for jobs in $jobs_list; do
        : > "$work/rounds"
        for _ in $(seq "$rounds"); do
            jpg=$(compose jpg "$jobs")
            tif=$(compose tif "$jobs" --depth 16)
            png=$(compose png "$jobs" --depth 16)
            echo "$jpg $tif $png" >> "$work/rounds"
        done
        awk -v side="$side" -v jobs="$jobs" -v frames="$frames" '
            function median(a, n,   i, j, t) {
                for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            {
                n++; j[n] = $1; t[n] = $3; p[n] = $5
                rt[n] = $3 / $1; rp[n] = $5 / $1; ct[n] = $4 / $2; cp[n] = $6 / $2
            }
            END {
                mj = median(j, n) * 1000 / frames
                printf "%-6s %4s %-5s %7.2fx %8.2fx %10.0fms %10.0fms\n", side, jobs, "tif", median(rt, n), median(ct, n), median(t, n) * 1000 / frames, mj
                printf "%-6s %4s %-5s %7.2fx %8.2fx %10.0fms %10.0fms\n", side, jobs, "png", median(rp, n), median(cp, n), median(p, n) * 1000 / frames, mj
            }' "$work/rounds"
    done
    compose tif 1 --depth 16 > /dev/null
    mv "$work/processed" "$work/tif-$side"
    compose png 1 --depth 16 > /dev/null
    python3 "$root/bench/zlib6_sizes.py" "$work/tif-$side"/*sun_1.tif \
        "$work"/processed/{BlendedVersion,Colorization}-sun_1.png |
        tail -n +2 | sed "s/^/$side  /"
done
