#!/usr/bin/env bash
# The game's own command line in a window on a private Xvfb: the built-in player plays 20 s,
# the screenshot is the window's size, and the log has no error line (no OpenGL error either).
set -euo pipefail
bin=$1
work=$(mktemp -d)
fifo=$work/display
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x2048x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 60 display <"$fifo" || { echo "Xvfb did not start"; exit 1; }
# The window's remembered place and the picture cache stay in the test's folder.
export DISPLAY=":$display" ALSOFT_DRIVERS=null XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# --seconds counts the game's time: a slow machine plays longer, never less.
# A run that has not ended long after is stopped and shows where it stood.
if ! timeout -s INT 200 "$bin" --autoplay --seconds 20 --size 540x960 --seed 3 --data-dir "$work/data" \
  --connectivity-url http://127.0.0.1:9/ --screenshot "$work/shot.png" --trace "$work/trace.jsonl"; then
  echo "the run failed or did not end; the trace's last lines and the log:"
  tail -5 "$work/trace.jsonl" 2>/dev/null || true
  cat "$work/data/tarvonix.log" 2>/dev/null || true
  exit 1
fi
file "$work/shot.png" | grep -q 'PNG image data, 540 x 960' || { echo "not a 540 x 960 PNG:"; file "$work/shot.png"; exit 1; }
if grep -q '^\[error\]' "$work/data/tarvonix.log"; then
  echo "the run logged an error:"; grep '^\[error\]' "$work/data/tarvonix.log" | head -5; exit 1
fi
grep -q '"kind":"shot"' "$work/trace.jsonl" || { echo "the built-in player shot nothing"; exit 1; }
grep -q 'Window: 540 x 960 pixels on x11' "$work/data/tarvonix.log" || { echo "not an X window:"; head -3 "$work/data/tarvonix.log"; exit 1; }
echo "20 s in a 540 x 960 window on $DISPLAY: $(grep -c '"kind":"shot"' "$work/trace.jsonl") shots, no error line"
