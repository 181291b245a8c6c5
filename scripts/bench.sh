#!/usr/bin/env bash
# Runs every benchmark program of the build.
set -euo pipefail
build=${1:-build/default}
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  [ "$(basename "$b")" = bench_prg ] && continue # its own section below
  echo "== $(basename "$b")"
  "$b"
done

# The test program document: LoadTpDocument on a generated 50 MB program against reading the
# file's bytes alone in the same run, and the peak heap of one load against the file's size.
# Targets: at least 400 MB/s, peak heap under 6 x the file size.
if [ -x "$build/bench/bench_prg" ]; then
  echo "== bench_prg (test program document)"
  "$build/bench/bench_prg"
fi
