#!/usr/bin/env bash
# The bot plays the tutorial and 30 rounds on a fresh data directory, twice: no error line, and
# the two traces are the same byte for byte.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The two runs go side by side: they share nothing but the binary, and the sanitizer build is slow.
pids=()
for run in 1 2; do
  mkdir -p "$work/$run"
  "$bin" --headless --autoplay --rounds 30 --seed 7 --data-dir "$work/$run/data" \
    --trace "$work/$run/trace.jsonl" > "$work/$run/summary.json" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
if grep -q '"level":"error"' "$work/1/trace.jsonl"; then
  echo "the run logged an error:"; grep '"level":"error"' "$work/1/trace.jsonl" | head -5; exit 1
fi
grep -q '"rounds":{"endless":30,' "$work/1/summary.json" || { echo "not 30 rounds:"; cat "$work/1/summary.json"; exit 1; }
grep -q '"kind":"round","phase":"start"' "$work/1/trace.jsonl" || { echo "no round started"; exit 1; }
cmp "$work/1/trace.jsonl" "$work/2/trace.jsonl" || { echo "the traces differ"; exit 1; }
echo "30 rounds, no error line, identical traces ($(wc -l < "$work/1/trace.jsonl") lines)"
