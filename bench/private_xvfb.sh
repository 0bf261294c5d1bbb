# Sourced by the benchmarks that run the real window: a scratch directory in
# $work and a private Xvfb of 1024x768 (or $XVFB_SIZE) on a display number it
# picks itself, in $display; both gone when the script exits.
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
# The server picks a free display number and writes it to the pipe.
Xvfb -displayfd 4 -screen 0 "${XVFB_SIZE:-1024x768}x24" -noreset 4>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"
