#!/usr/bin/env bash
# Runs every benchmark program of the build.
set -euo pipefail
build=${1:-build/default}
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  case "$(basename "$b")" in bench_prg | bench_db) continue ;; esac # own sections below
  echo "== $(basename "$b")"
  "$b"
done

# The test program document: LoadTpDocument on a generated 50 MB program against reading the
# file's bytes alone in the same run, and the peak heap of one load against the file's size.
# Targets: at least 400 MB/s, peak heap under 6 x the file size. Then `atsreport prg` as a whole
# process on that program and on two dense ones (all "Byte" values; "Byte" parameters with
# derived lists). Targets: peak resident memory at most 12 x the file size for every program and
# 3 x for the mixed one; at least 500 MB/s end to end on the mixed one.
if [ -x "$build/bench/bench_prg" ]; then
  echo "== bench_prg (test program document)"
  "$build/bench/bench_prg"
fi

# The database adaptor: a full scan of a 200,000-row table through GetFieldValue against
# mdb-export of the same table in the same run, and the peak resident memory against the file.
# Targets: at least 5 x mdb-export's rows/s, peak memory under 2 x the file size + 32 MB.
# Then the tool's db command, side by side with mdbtools on the same table: --json against
# mdb-export, the table form against mdb-json; target at least 2 x as fast, with a peak memory
# that does not grow with the table.
bench_db_section() {
  [ -x "$build/bench/bench_db" ] || return 0
  echo "== bench_db (database adaptor)"
  command -v mdb-export >/dev/null || echo "(mdb-export is not installed: no ratio)"
  command -v mdb-json >/dev/null || echo "(mdb-json is not installed: no ratio for the table form)"
  "$build/bench/bench_db"
}
bench_db_section
