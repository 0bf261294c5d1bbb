#!/usr/bin/env bash
# --sync free under a private Xvfb: how long after each period's deadline
# (when it is due on the 70 Hz grid) the window's present of it returns,
# watching the show for 55 s (the boot sequence and 20 s of the timeline)
# and, in explore mode, playing 10 s from period 3042 (--stats' "presented after each
# period's deadline" line, and whether every period was presented). RUNS
# (default 3) runs each. A speed figure of this machine and its load, not a
# check: the target is a median within 2 ms. Needs build/retrace and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
binary=${RETRACE:-build/retrace}
source bench/private_xvfb.sh
printf 'osd off\ngoto 3042\nplay\nwait 10\nquit\n' > "$work/play.commands"
for run in $(seq "$runs"); do
  # Watching plays the 35 s boot sequence first: 20 s past it, an interrupt.
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$binary" --sync free --stats 2>"$work/watch" &
  pid=$!
  sleep 55
  kill -INT $pid
  wait $pid || true
  echo "run $run, watching:     $(grep -h '^presented after' "$work/watch"); $(grep -h '^periods never shown' "$work/watch" | cut -d';' -f1)"
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$binary" --explore --sync free --stats --commands "$work/play.commands" \
    2>"$work/explore"
  echo "run $run, explore mode: $(grep -h '^presented after' "$work/explore"); $(grep -h '^periods never shown' "$work/explore" | cut -d';' -f1)"
done
