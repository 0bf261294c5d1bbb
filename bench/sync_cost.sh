#!/usr/bin/env bash
# What --sync blend adds to a frame: the window fullscreen at 1920x1080 under
# a private Xvfb (60 Hz assumed: it reports no rate), explore mode playing
# 10 s from period 3042, in which the picture changes every period, for each
# drawer (OpenGL, which Xvfb's Mesa draws in software, llvmpipe: its "GPU"
# time is the processor's; and the processor's own drawing) and look (sharp,
# crt), under even and blend. Prints each draw's median and mean time (from
# the start of the draw to the frame shown, the driver's work finished:
# --stats' look line), the draws a second, and the whole process's
# processor time a second of play; then blend's extra per frame and per
# second. Needs build/retrace (scripts/build release) and Xvfb. RUNS (default
# 3) runs each; the medians are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
binary=${RETRACE:-build/retrace}
XVFB_SIZE=1920x1080 source bench/private_xvfb.sh
printf 'osd off\ngoto 3042\nplay\nwait 10\nquit\n' > "$work/play.commands"
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run: "median_ms mean_ms draws cpu_a_second".
measure() {
  local renderer=$1 look=$2 sync=$3 log="$work/log"
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$binary" --explore --fullscreen --renderer "$renderer" --look "$look" \
    --sync "$sync" --stats --commands "$work/play.commands" 2>"$log"
  awk -v look="$look" '
    $1 == look && NF == 5 { median = $3; mean = $4; draws = $2 }
    /^processor time:/ { cpu = $(NF - 5) }
    END { printf "%s %s %s %s\n", median, mean, draws, cpu }' "$log"
}

printf "%-10s %-6s %-6s %10s %10s %12s %14s\n" drawer look sync "median ms" "mean ms" "draws a s" "process s a s"
for renderer in gl cpu; do
  for look in sharp crt; do
    for sync in even blend; do
      : >"$work/runs"
      for _ in $(seq "$runs"); do measure "$renderer" "$look" "$sync" >>"$work/runs"; done
      m=$(cut -d' ' -f1 "$work/runs" | median)
      a=$(cut -d' ' -f2 "$work/runs" | median)
      d=$(cut -d' ' -f3 "$work/runs" | median)
      c=$(cut -d' ' -f4 "$work/runs" | median)
      printf "%-10s %-6s %-6s %10.3f %10.3f %12.1f %14.3f\n" "$renderer" "$look" "$sync" "$m" "$a" \
        "$(awk -v d="$d" 'BEGIN { print d / 10 }')" "$c"
      echo "$renderer $look $sync $m $c" >>"$work/table"
    done
  done
done
echo "blend's extra, against even:"
awk '{ key = $1 " " $2; if ($3 == "even") { m[key] = $4; c[key] = $5 } else
       printf "  %-10s %-6s %+.3f ms a frame (median), %+.3f s of processor a second of play\n", $1, $2, $4 - m[key], $5 - c[key] }' \
  "$work/table"
