#!/usr/bin/env bash
# Runs the reference programs under a private Xvfb at the measured size and prints their JSON
# lines: the empty program first (the first-frame and memory floor), then play and menu.
#   bench/reference/run_reference.sh [BUILD_DIR] [extra args for both programs, e.g. --frames 300]
# LP_NUM_THREADS (default 4) fixes how many threads the software renderer uses, so runs compare.
set -euo pipefail
build=${1:-build-test}
shift || true
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
for p in tarvonix_reference_empty tarvonix_reference_frames; do
  [ -x "$build/$p" ] || { echo "$build/$p is not built (configure with -DTARVONIX_BENCH=ON)" >&2; exit 1; }
done

# A screen taller than 1920, or the window is clipped and the frames look cheaper than they are;
# -displayfd picks a free display number so parallel runs do not collide.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x2048x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 10 display <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

"$build/tarvonix_reference_empty" "$@"
"$build/tarvonix_reference_frames" "$@"
