# Sourced by the jump benchmarks (window_jump.sh, terminal_jump.sh): the time
# of one run's jump to the end, read from its --stats, and the report of all
# of them against the 100 ms target.

# jump_time FILE: the first move's answer in ms, as --stats writes it.
jump_time() {
  local line
  line=$(grep -o 'moves answered: [0-9]*, first [0-9.]* ms' "$1" || true)
  [[ -n "$line" ]] || { echo "no answer reported in $1" >&2; cat "$1" >&2; return 1; }
  sed 's/.*first \([0-9.]*\) ms/\1/' <<<"$line"
}

# jump_report WHAT TIMES...: every time, the median, the worst, and the target.
jump_report() {
  local what=$1
  shift
  local sorted median worst
  sorted=$(printf '%s\n' "$@" | sort -g)
  median=$(sed -n "$(( ($# + 1) / 2 ))p" <<<"$sorted")
  worst=$(tail -n1 <<<"$sorted")
  echo "$what, ms: $*"
  echo "median $median ms, worst $worst ms (target: 100 ms)"
  awk -v w="$worst" 'BEGIN { exit !(w <= 100) }' && echo "target met" || echo "target not met"
}
