#!/usr/bin/env bash
# The Windows build's window under Wine on a private Xvfb: the show played to
# its first timeline frame (a key at period 2436 ends it there, 35 s in) with
# --stats, whose pacing table says how the 70 Hz retraces were kept, and how
# each look's draws cost. Needs the Windows build (scripts/windows) and Xvfb.
#   bench/windows_window.sh [gl|cpu]   the drawer (default: as the window chooses)
set -euo pipefail
cd "$(dirname "$0")/.."
renderer=${1:-auto}
source bench/private_xvfb.sh
export RETRACE_WINDOWS_PREFIX=${RETRACE_WINDOWS_PREFIX:-$(scripts/windows --print-prefix)}
# A Wine server started without a display would keep its desktop without one.
WINEPREFIX=${WINEPREFIX:-$PWD/build-windows/wine} wineserver -k 2>/dev/null || true
WINEPREFIX=${WINEPREFIX:-$PWD/build-windows/wine} wineserver -w 2>/dev/null || true
DISPLAY=$display scripts/wine-run build-windows/retrace.exe --renderer "$renderer" --key-at 2436 --stats 2>&1 | tr -d '\r'
