#!/usr/bin/env bash
# A jump to the last period right after explore mode opens, in the real
# window: `retrace --explore --stats` under a private Xvfb runs a command file
# whose first line is `goto end`, and reports how long that input took to
# get its picture (the session's engine from the build's keyframes, run ahead
# while the window opens).
# Runs it RUNS times (default 10) and prints every time, the median and the
# worst, and whether the target (100 ms) is met. Needs build/retrace
# (scripts/build release) and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
binary=${RETRACE:-build/retrace}
source bench/private_xvfb.sh
source bench/jump_report.sh
printf 'goto end\nwait 0.3\nquit\n' > "$work/jump.commands"
times=()
for run in $(seq "$runs"); do
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$binary" --explore --stats --commands "$work/jump.commands" \
    2>"$work/stats-$run"
  times+=("$(jump_time "$work/stats-$run")")
done
jump_report "jump to the end right after opening" "${times[@]}"
