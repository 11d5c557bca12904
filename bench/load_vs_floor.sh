#!/usr/bin/env bash
# The load of a 16-bit frame (camera 16, BG 3600, Bright, denoise; the load also writes the
# JPEG of the left image) by `pyrelume-cli script`, side by side with the plain C floor
# that does the same arithmetic with the same libraries. The two run in turn, A B A B ...,
# so a busy machine slows both alike; the table gives the median of the per-pair time
# ratios and each side's median time and peak memory (bytes a pixel; MiB for the
# start-up frame, where the pixels are nothing).
#   bench/load_vs_floor.sh [BUILD_DIR] [PAIRS]
# FLOOR_DIR names the folder of floorbench.c (default: ../shared/perf beside the
# checkout); without it the script says so and exits 0. FRAMES picks rows by name
# (default: "4096.tif 4096-lzw.tif 4096-deflate.tif 4096.png 8192.tif 64.tif").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
pairs=${2:-7}
floor_dir=${FLOOR_DIR:-$root/../shared/perf}
frames=${FRAMES:-"4096.tif 4096-lzw.tif 4096-deflate.tif 4096.png 8192.tif 64.tif"}

if [[ ! -f $floor_dir/floorbench.c ]]; then
    echo "load_vs_floor: no floorbench.c in $floor_dir (set FLOOR_DIR); skipped"
    exit 0
fi
for tool in "$build/bin/pyrelume-cli" "$build/bench/make-sun"; do
    [[ -x $tool ]] || { echo "load_vs_floor: build $tool first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O3 -o "$work/floorbench" "$floor_dir/floorbench.c" -ltiff -lpng -ljpeg -lm

# One timed run: elapsed seconds (from the shell's microsecond clock) and peak resident KiB.
run() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null
    local end=$EPOCHREALTIME
    echo "$start $end $(cat "$work/rss")"
}

printf '%-14s %8s %10s %10s %12s %12s\n' frame ratio pyrelume floor 'pyr peak' 'floor peak'
for frame in $frames; do
    side=${frame%%[-.]*}
    compression=
    [[ $frame == *-lzw.* ]] && compression=--lzw
    [[ $frame == *-deflate.* ]] && compression=--deflate
    frame_dir="$work/${frame%%.*}"
    mkdir -p "$frame_dir/home"
    file="$frame_dir/sun.${frame##*.}"
    "$build/bench/make-sun" $compression "$file" "$side" "$side"
    printf 'set CameraBit 16\nset BG 3600\nset RadioGroup1 1\nset CheckBoxGaussian 1\ndialog %s\nclick ButtonLoadImage\n' \
        "$file" > "$frame_dir/load.txt"
    : > "$frame_dir/pairs"
    for _ in $(seq "$pairs"); do
        read -r ps pe pk < <(run "$build/bin/pyrelume-cli" --home "$frame_dir/home" script "$frame_dir/load.txt")
        read -r fs fe fk < <(run "$work/floorbench" load "$file" "$frame_dir/floor.jpg" rgb 3600)
        echo "$ps $pe $pk $fs $fe $fk" >> "$frame_dir/pairs"
    done
    awk -v side="$side" -v frame="$frame" '
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { n++; p[n] = $2 - $1; f[n] = $5 - $4; r[n] = p[n] / f[n]; pk[n] = $3; fk[n] = $6 }
        END {
            pixels = side * side
            mp = median(pk, n) * 1024; mf = median(fk, n) * 1024
            if (side >= 1024) { ps = sprintf("%.1f B/px", mp / pixels); fs = sprintf("%.1f B/px", mf / pixels) }
            else { ps = sprintf("%.1f MiB", mp / 1048576); fs = sprintf("%.1f MiB", mf / 1048576) }
            printf "%-14s %7.2fx %8.1fms %8.1fms %12s %12s\n", frame, median(r, n), median(p, n) * 1000, median(f, n) * 1000, ps, fs
        }' "$frame_dir/pairs"
    rm -f "$file"
done
