#!/usr/bin/env bash
# The whole show rendered headless (the raw stream, to a file) by the Linux
# build and by the Windows build under Wine, each RUNS times (default 5),
# with the median wall time of each and the Windows zip's size. Needs both
# builds (scripts/build release, scripts/windows).
#   bench/windows_headless.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
time_of() {  # seconds of wall time of one run of the command
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
scripts/wine-run build-windows/retrace.exe --version >/dev/null  # the prefix made and Wine's server up
native=$(for _ in $(seq "$runs"); do time_of build/retrace --quiet --render "$work/show.pal8"; done | median)
wine=$(for _ in $(seq "$runs"); do
  time_of scripts/wine-run build-windows/retrace.exe --quiet --render "Z:${work//\//\\}\\show.pal8"
done | median)
printf 'whole show headless, median of %d: native %.2f s, Windows build under Wine %.2f s (%.2fx)\n' \
  "$runs" "$native" "$wine" "$(echo "$wine / $native" | bc -l)"
zip=$(ls -t build-windows/retrace-*-windows-x86_64.zip | head -1)
echo "zip: $(basename "$zip"), $(stat -c %s "$zip") bytes"
