#!/usr/bin/env bash
# The real executable under an Xvfb of its own: how long until its window is shown, its
# resident memory after 5 s, and the processor time it takes per minute of beating with the
# window shown and the lamps flashing. Usage: window_bench.sh path/to/pendulix
set -euo pipefail
executable=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "$app" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$executable" "$work/pendulix"

# Xvfb picks a free display itself and tells it on the descriptor given.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# utime + stime of the process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start=$(now_ms)
"$work/pendulix" >/dev/null 2>&1 &
app=$!
until xdotool search --onlyvisible --name '^Pendulix$' >/dev/null 2>&1; do
  kill -0 "$app" 2>/dev/null || { echo "pendulix ended before its window was shown" >&2; exit 1; }
  sleep 0.005
done
shown=$(now_ms)
echo "startup_to_window_ms: $((shown - start)) ms"

sleep "$(awk -v elapsed=$(( $(now_ms) - start )) 'BEGIN { s = 5 - elapsed / 1000; print (s > 0 ? s : 0) }')"
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status")
awk -v kb="$rss_kb" 'BEGIN { printf "rss_mb_after_5s: %.1f MB\n", kb / 1024 }'

ticks_per_second=$(getconf CLK_TCK)
first=$(cpu_ticks "$app")
sleep 20
last=$(cpu_ticks "$app")
awk -v t=$((last - first)) -v hz="$ticks_per_second" \
  'BEGIN { printf "cpu_ms_per_minute_window: %.0f ms\n", t * 1000 / hz * 3 }'
kill "$app"
wait "$app" 2>/dev/null || true
