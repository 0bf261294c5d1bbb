#!/usr/bin/env bash
# A jump to the last period right after explore mode opens, in the real
# window: `retrace --explore --stats` under a private Xvfb runs a command file
# whose first line is `goto end`, and reports how long that input took to
# get its picture (the picture thread's engine, fresh, as the window has it).
# Runs it RUNS times (default 10) and prints every time, the median and the
# worst, and whether the target (100 ms) is met. Needs build/retrace
# (scripts/build release) and Xvfb.
#
# Measured on the shared 15-core machine, RUNS=10: with the build's
# keyframes (build/retrace-keyframes.z, 34 states, 869 KB) median 23.9 ms,
# worst 36.5 ms; with every kept state as a keyframe (253, 6.7 MB) median
# 24.0 ms, worst 31.5 ms; without the file (the run-ahead alone) median
# 89.7 ms, worst 124.6 ms. What is left is the frames from the last
# keyframe and the first picture's own way to the screen.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
binary=${RETRACE:-build/retrace}
source bench/private_xvfb.sh
printf 'goto end\nwait 0.3\nquit\n' > "$work/jump.commands"
times=()
for _ in $(seq "$runs"); do
  line=$(DISPLAY=$display SDL_VIDEODRIVER=x11 "$binary" --explore --stats --commands "$work/jump.commands" 2>&1 |
         grep -o 'moves answered: [0-9]*, first [0-9.]* ms' || true)
  [[ -n "$line" ]] || { echo "window_jump: no answer reported" >&2; exit 1; }
  times+=("$(echo "$line" | sed 's/.*first \([0-9.]*\) ms/\1/')")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -g)
median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
worst=$(echo "$sorted" | tail -n1)
echo "jump to the end right after opening, ms: ${times[*]}"
echo "median $median ms, worst $worst ms (target: 100 ms)"
awk -v w="$worst" 'BEGIN { exit !(w <= 100) }' && echo "target met" || echo "target not met"
