"""Timings of the Python module inside one interpreter, pandas already imported; bench_python
runs it and prints the ratios against the floor it measures itself.

  bench_python.py read_mdb FILE TABLE   read_mdb against pandas.read_csv of mdb-export's output
                                        (what the popular helper does) and pandas.read_sql over
                                        pyodbc with the mdbtools ODBC driver
  bench_python.py headers ROOT TP       Station(ROOT).headers(TP)
  bench_python.py threads TP ROOT...    headers(TP) of every ROOT, one after another and from one
                                        thread per station at once (each reading one day at a
                                        time), median of 3 wall times each

Each call: the median of 5 wall times, and the median growth of the process's peak resident
memory during the call (the peak is reset before each call). Prints one JSON object.
"""

import gc
import json
import shutil
import statistics
import subprocess
import sys
import time
import warnings

import pandas as pd

import atsreport


def _status_kb(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(field + " not in /proc/self/status")


def measure(call, runs=5):
    """Median seconds and median peak-memory growth (MB) of call(); the rows of its last result."""
    seconds, growth = [], []
    rows = None
    for _ in range(runs):
        gc.collect()
        with open("/proc/self/clear_refs", "w") as refs:
            refs.write("5")  # resets the peak resident size to the current one
        before = _status_kb("VmRSS")
        start = time.perf_counter()
        result = call()
        seconds.append(time.perf_counter() - start)
        growth.append((_status_kb("VmHWM") - before) / 1024)
        rows = len(result)
        del result
    return {"seconds": statistics.median(seconds), "peakGrowthMB": statistics.median(growth),
            "rows": rows}


def via_mdb_export(path, table):
    export = subprocess.Popen(["mdb-export", path, table], stdout=subprocess.PIPE)
    frame = pd.read_csv(export.stdout)
    if export.wait() != 0:
        raise RuntimeError("mdb-export failed")
    return frame


def via_odbc(path, table):
    import pyodbc

    connection = pyodbc.connect(f"DRIVER={{MDBTools}};DBQ={path}")
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # pandas warns about DBAPI2 objects other than sqlite3
            return pd.read_sql(f"SELECT * FROM [{table}]", connection)
    finally:
        connection.close()


def odbc_available():
    try:
        import pyodbc
    except ImportError:
        return False
    return any(d.lower() == "mdbtools" for d in pyodbc.drivers())


def bench_read_mdb(path, table):
    out = {"read_mdb": measure(lambda: atsreport.read_mdb(path, table))}
    if shutil.which("mdb-export"):
        out["read_csv_mdb_export"] = measure(lambda: via_mdb_export(path, table))
    if odbc_available():
        out["read_sql_odbc"] = measure(lambda: via_odbc(path, table))
    return out


def bench_headers(root, tp):
    station = atsreport.Station(root)
    return {"headers": measure(lambda: station.headers(tp))}


def bench_threads(tp, roots):
    from concurrent.futures import ThreadPoolExecutor

    stations = [atsreport.Station(root) for root in roots]

    def serial():
        return [len(s.headers(tp, jobs=1)) for s in stations]

    def together():
        with ThreadPoolExecutor(len(stations)) as pool:
            return list(pool.map(lambda s: len(s.headers(tp, jobs=1)), stations))

    assert serial() == together()
    timings = {}
    for name, call in (("serial", serial), ("threads", together)):
        runs = []
        for _ in range(3):
            start = time.perf_counter()
            call()
            runs.append(time.perf_counter() - start)
        timings[name] = statistics.median(runs)
    return {"threads": {"stations": len(stations), **timings}}


def main(argv):
    if len(argv) >= 4 and argv[1] == "threads":
        print(json.dumps(bench_threads(argv[2], argv[3:])))
        return 0
    if len(argv) == 4 and argv[1] == "read_mdb":
        result = bench_read_mdb(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "headers":
        result = bench_headers(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
