#!/usr/bin/env bash
# Plain Richardson-Lucy (no deringing) by `pyrelume-cli sharpen` beside the plain C floor
# ../shared/perf/floor_lr.c on the same synthetic 16-bit frame, same sigma and iterations:
# first the two results are compared (RMS of the difference, in % of the floor's, must stay
# within 0.1 %), then the two commands run in turn, PAIRS times, and the median of the
# per-pair time ratios is printed. Needs an optimised build (default: build/).
#   bench/lr_floor_bench.sh [BUILD_DIR] [SIDE] [SIGMA] [ITERATIONS] [PAIRS]
set -euo pipefail
build=${1:-build}
side=${2:-4096}
sigma=${3:-2}
iterations=${4:-50}
pairs=${5:-5}
# The floors live in ../shared/perf beside the checkout (two levels up from a worktree), or
# wherever PYRELUME_PERF_DIR says.
root="$(cd "$(dirname "$0")/.." && pwd)"
floor_source=""
for dir in "${PYRELUME_PERF_DIR:-}" "$root/../shared/perf" "$root/../../shared/perf"; do
    if [[ -n "$dir" && -f "$dir/floor_lr.c" ]]; then
        floor_source="$dir/floor_lr.c"
        break
    fi
done
if [[ -z "$floor_source" ]]; then
    echo "lr_floor_bench: no ../shared/perf/floor_lr.c, nothing to compare with" >&2
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O3 -march=x86-64-v2 -o "$work/floor_lr" "$floor_source" -ltiff -lm
"$build/bench/make-sun" "$work/sun.tif" "$side" "$side"
ours=("$build/bin/pyrelume-cli" sharpen "$work/sun.tif" --lr "$sigma:$iterations"
      --no-deringing --jobs 2)
floor=("$work/floor_lr" "$work/sun.tif" "$work/floor.tif" "$sigma" "$iterations")

"${ours[@]}" > /dev/null
"${floor[@]}" > /dev/null
read -r _ rms _ _ largest < <("$build/bench/compare16" "$work/processed/Sharpened-sun.tif" \
                                                    "$work/floor.tif")
echo "difference from the floor: RMS $rms % of its result, largest $largest"
accurate=$(awk -v r="$rms" 'BEGIN { print (r <= 0.1) ? 1 : 0 }')

seconds() {
    /usr/bin/time -f '%e' -o "$work/time" "$@" > /dev/null
    cat "$work/time"
}
ratios=()
for ((pair = 1; pair <= pairs; ++pair)); do
    ours_time=$(seconds "${ours[@]}")
    floor_time=$(seconds "${floor[@]}")
    ratio=$(awk -v a="$ours_time" -v b="$floor_time" 'BEGIN { printf "%.3f", a / b }')
    echo "pair $pair: pyrelume ${ours_time} s, floor ${floor_time} s, ratio $ratio"
    ratios+=("$ratio")
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median ratio over $pairs pairs, ${side} x ${side}, sigma $sigma, $iterations iterations: $median (goal: 0.3 or less)"
[[ $accurate == 1 ]] || { echo "lr_floor_bench: results differ by more than 0.1 % RMS" >&2; exit 1; }
