#!/usr/bin/env bash
# Bytes a second that the terminal front end writes for the whole show at
# 160x50 cells in blocks, against mpv's true-colour half blocks (--vo=tct)
# playing the project's own lossless video of the show at the same size. Both
# run at once, each in a tmux pane of its own, and tmux counts what each pane
# was sent (pipe-pane). Also prints retrace's --stats pacing line (missed
# periods) and its pictures written and dropped. Without mpv (scripts/deps
# bench installs it) or without the video module, retrace's figures alone.
#   bench/terminal_bytes.sh [BUILD_DIR]       (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
retrace=$(realpath "$build/retrace")
command -v tmux >/dev/null || { echo "terminal_bytes: tmux is missing (scripts/deps test)" >&2; exit 1; }
work=$(mktemp -d)
socket="retrace-bench-$$"
tmux_() { LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

players=(retrace)
if command -v mpv >/dev/null; then
  if "$retrace" --render "$work/show.mkv" --quiet; then
    players+=(mpv)
  else
    echo "terminal_bytes: no video of the show (the video module is missing?): retrace alone" >&2
  fi
else
  echo "terminal_bytes: mpv is not installed (scripts/deps bench): retrace alone" >&2
fi

# Each pane waits for `go`, notes the time, plays, notes the time again.
pane_script() {  # name, command
  cat > "$work/$1.sh" <<SCRIPT
while [ ! -e "$work/go" ]; do sleep 0.01; done
date +%s.%N > "$work/$1.start"
$2
date +%s.%N > "$work/$1.end"
exec sleep 600
SCRIPT
}
pane_script retrace "'$retrace' --terminal=blocks --stats 2> '$work/retrace.stats'"
pane_script mpv "mpv --no-config --vo=tct --vo-tct-algo=half-blocks --vo-tct-256=no --no-audio --really-quiet \
  --no-terminal --terminal=yes '$work/show.mkv' 2> '$work/mpv.err'"

tmux_ new-session -d -x 160 -y 50 -s retrace "sh '$work/retrace.sh'"
tmux_ pipe-pane -o -t retrace "cat > '$work/retrace.bytes'"
if [[ " ${players[*]} " == *" mpv "* ]]; then
  tmux_ new-session -d -x 160 -y 50 -s mpv "sh '$work/mpv.sh'"
  tmux_ pipe-pane -o -t mpv "cat > '$work/mpv.bytes'"
fi
sleep 0.5
touch "$work/go"
for p in "${players[@]}"; do
  while [ ! -e "$work/$p.end" ]; do sleep 0.2; done
done
sleep 0.5  # what was written last reaches the pipe

declare -A rate
printf '%-8s %14s %9s %14s\n' player bytes seconds bytes/s
for p in "${players[@]}"; do
  bytes=$(stat -c %s "$work/$p.bytes")
  seconds=$(awk -v a="$(cat "$work/$p.start")" -v b="$(cat "$work/$p.end")" 'BEGIN { printf "%.3f", b - a }')
  rate[$p]=$(awk -v n="$bytes" -v s="$seconds" 'BEGIN { printf "%d", n / s }')
  printf '%-8s %14d %9.2f %14d\n' "$p" "$bytes" "$seconds" "${rate[$p]}"
done
grep -E '^retraces:|^terminal:' "$work/retrace.stats" || true
if [ -n "${rate[mpv]:-}" ]; then
  awk -v r="${rate[retrace]}" -v m="${rate[mpv]}" 'BEGIN {
    printf "retrace writes %.3f of what mpv writes a second: %s (target: at most 0.5)\n", r / m,
           r / m <= 0.5 ? "met" : "not met" }'
fi
