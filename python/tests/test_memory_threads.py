"""The memory of frames is given back, and calls from several threads are served one at a time
with the same answers as from one."""

import gc
import os
from concurrent.futures import ThreadPoolExecutor

import pandas as pd
import pytest

import atsreport

ROWS = 2000


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.fixture(scope="module")
def table(write_mdb):
    columns = [
        ("Seq", "Long"),
        ("Serial", "Text"),
        ("Vout", "Double"),
        ("Tested", "DateTime"),
        ("Retest", "Integer"),
        ("Price", "Currency"),
        ("Note", "Memo"),
    ]
    row = [0, "SN-000123-PASS", 1.5, {"date": 45000.5}, None, 12345, "long note " * 20]
    spec = {
        "tables": [
            {
                "name": "T",
                "columns": [{"name": n, "type": t} for n, t in columns],
                "rows": [row],
                "repeat": ROWS,
            }
        ]
    }
    return write_mdb(spec)


@pytest.mark.skipif(
    bool(os.environ.get("ATSREPORT_SANITIZED")),
    reason="the sanitizer's allocator holds freed memory back (quarantine), so resident memory "
    "says nothing about leaks there; the build without it runs this test",
)
def test_no_leak_over_1000_reads(table):
    frame = atsreport.read_mdb(table, "T")
    assert len(frame) == ROWS
    one_frame = int(frame.memory_usage(deep=True).sum())
    del frame
    for _ in range(50):  # the allocator's pools settle first
        atsreport.read_mdb(table, "T")
    gc.collect()
    before = resident_bytes()
    for _ in range(1000):
        frame = atsreport.read_mdb(table, "T")
        del frame
        with pytest.raises(KeyError):  # the failing path gives its memory back too
            atsreport.read_mdb(table, "T", columns=["Seq", "Missing"])
    gc.collect()
    growth = resident_bytes() - before
    # A leak of even a tenth of each frame would be 100 frames' worth by now.
    assert growth < 20 * one_frame, (growth, one_frame)


def test_threads_get_the_answers_one_thread_gets(table):
    expected = atsreport.read_mdb(table, "T")

    def read(k):
        if k % 4 == 3:
            with pytest.raises(KeyError):
                atsreport.read_mdb(table, "Missing")
            return None
        return atsreport.read_mdb(table, "T", columns=None if k % 2 else ["Serial", "Seq"])

    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(read, range(48)))
    for k, frame in enumerate(results):
        if frame is None:
            continue
        want = expected if k % 2 else expected[["Serial", "Seq"]]
        pd.testing.assert_frame_equal(frame, want)


@pytest.mark.skipif(not os.environ.get("ATSREPORT_SANITIZED"), reason="not the sanitizer build")
def test_the_sanitizer_build_runs_under_the_sanitizer():
    # The preloaded runtime is in the process, and the module is instrumented: otherwise the
    # sanitizer build's run of these tests would check nothing more than the plain one.
    with open("/proc/self/maps") as maps:
        assert "libasan" in maps.read()
    with open(atsreport._native.__file__, "rb") as module:
        assert b"__asan_report_load" in module.read()
