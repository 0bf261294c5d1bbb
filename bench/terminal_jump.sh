#!/usr/bin/env bash
# A jump to the last period right after explore mode opens in the terminal:
# `retrace --terminal --explore --stats` in a tmux pane of its own runs a
# command file whose first line is `goto end`, and reports how long that
# line took to get its picture (the engine from the build's keyframes, run
# ahead while the terminal answers its queries, as in the window). Runs it
# RUNS times (default 10) and prints every time, the median and the worst,
# and whether the target (100 ms, the window's) is met. Needs build/retrace
# (scripts/build release) and tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}
binary=$(realpath "${RETRACE:-build/retrace}")
work=$(mktemp -d)
socket="retrace-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
source bench/jump_report.sh
printf 'goto end\nwait 0.3\nquit\n' > "$work/jump.commands"
times=()
for run in $(seq "$runs"); do
  rm -f "$work/done"
  tmux -L "$socket" -f /dev/null new-session -d -x 160 -y 50 \
    "'$binary' --terminal --explore --stats --commands '$work/jump.commands' 2>'$work/stats-$run'; touch '$work/done'"
  for _ in $(seq 600); do [[ -e "$work/done" ]] && break; sleep 0.05; done
  times+=("$(jump_time "$work/stats-$run")")
done
jump_report "jump to the end right after opening in the terminal" "${times[@]}"
