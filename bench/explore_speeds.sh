#!/usr/bin/env bash
# Explore mode playing at each speed in the real window: `retrace --explore
# --stats` under a private Xvfb runs a command file that plays for SECONDS
# (default 3) from the timeline's start and saves where it stopped. Prints,
# for each speed, the periods played a second against the 70 x speed due,
# and from --stats the retraces that came due and were missed and how long
# the pictures took. Needs build/retrace (scripts/build release) and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_PLAYED:-3}
binary=$(realpath "${RETRACE:-build/retrace}")
source bench/private_xvfb.sh
start=2436
for speed in 1/4 1 2 4; do
  printf 'speed %s\nplay\nwait %s\npause\nscreenshot stopped.png\nquit\n' "$speed" "$seconds" > "$work/play.commands"
  said=$(cd "$work" && DISPLAY=$display SDL_VIDEODRIVER=x11 "$binary" --explore --stats --start "$start" \
         --commands play.commands 2>&1)
  stopped=$(grep -o 'period [0-9]* saved' <<<"$said" | grep -o '[0-9]*' || true)
  [[ -n "$stopped" ]] || { echo "explore_speeds: nothing saved at speed $speed: $said" >&2; exit 1; }
  rm -f "$work/stopped.png"
  awk -v s="$speed" -v p="$((stopped - start))" -v t="$seconds" 'BEGIN {
    split(s, f, "/"); x = (f[2] == "" ? f[1] : f[1] / f[2]);
    printf "speed %s: %.1f periods a second played (%.1f due)\n", s, p / t, 70 * x }'
  grep -E '^(retraces|pictures made):' <<<"$said" | sed 's/^/  /'
done
