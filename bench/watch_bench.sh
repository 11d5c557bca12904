#!/usr/bin/env bash
# A watched night: frames renamed one by one into the watched folder, and for each the time from
# its arrival to its results' line (its compose time) and to the movie on disk holding it (the
# movie's table names it once the movie is in place). The movie should follow its frame's results
# within 3 s.
#   bench/watch_bench.sh [BUILD_DIR] [FRAMES] [SIDE] [MOVIE_SIDE] [PAUSE]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
frames=${2:-20}
side=${3:-2048}
movie_side=${4:-1024}
pause=${5:-2}
aside=$(mktemp -d)
night=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$aside" "$night"' EXIT

for i in $(seq -w 1 "$frames"); do
    "$build/bench/make-sun" "$aside/sun_$i.tif" "$side" "$side" 2.5
done
mkdir "$night/capture"
cp "$build"/bin/*.bmp "$night/"
"$build/bin/pyrelume-cli" --home "$night" compose --watch "$night/capture" --camera-bit 12 \
    --colorize target --format jpg --crop 1.4 --size "$movie_side" --animate "$night/night.mp4" \
    >"$night/out.txt" 2>"$night/err.txt" &
pid=$!
until grep -q "Ctrl+C ends the watch" "$night/out.txt"; do
    kill -0 "$pid" 2>/dev/null || { cat "$night/err.txt"; exit 1; }
    sleep 0.05
done

shown() { [ -f "$night/night.mp4.csv" ] && grep -c "sun_$1.tif" "$night/night.mp4.csv" || true; }
printf "%d frames of %d x %d, movie %d px, MP4, one every %s s at least\n" \
    "$frames" "$side" "$side" "$movie_side" "$pause"
printf "frame  results  movie  movie after results (s)\n"
for i in $(seq -w 1 "$frames"); do
    cp "$aside/sun_$i.tif" "$night/capture/.sun_$i.tif"
    start=$EPOCHREALTIME
    mv "$night/capture/.sun_$i.tif" "$night/capture/sun_$i.tif"
    results=
    while [ "$(shown "$i")" != 1 ]; do
        if [ -z "$results" ] && grep -q "sun_$i.tif: " "$night/out.txt"; then
            results=$EPOCHREALTIME
        fi
        sleep 0.01
    done
    movie=$EPOCHREALTIME
    results=${results:-$movie}
    awk -v i="$i" -v s="$start" -v r="$results" -v m="$movie" \
        'BEGIN { printf "%5s  %7.2f  %5.2f  %5.2f\n", i, r - s, m - s, m - r }'
    sleep "$pause"
done
kill -INT "$pid"
wait "$pid" || true
pid=
tail -n 4 "$night/out.txt"
