"""The catalogue load, side by side with Python's csv module building the same
three indices (every site in file order; the sites under each station
identifier; region -> country -> sites) from the same file, in one run:

    python3 tests/bench/site_catalogue_bench.py build/default/tests/bench/site_load_probe

It makes the 100,000-site file (about 63 bytes a line, 250 regions of two
countries each; the file site_load_bench loads too) and smaller ones for the
growth, loads each in a fresh process as the program does at start, and
prints the time, the memory and the ratio. Goals: 100,000 sites in under
30 ms, at least 8 times as fast as csv, linear, under 40 MB."""

import csv
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 7
SIZES = (25_000, 50_000, 100_000)


def python_indices(path):
    start = time.perf_counter()
    sites, by_id, by_region = [], {}, {}
    with open(path, newline="", encoding="utf-8") as handle:
        for row in csv.reader(handle):
            if len(row) < 7 or not row[3].isdigit() or int(row[3]) % 256 == 0:
                continue
            site = (row[0], row[1], row[2], int(row[3]), int(row[4]) / 1000.0, int(row[5]), int(row[6]))
            sites.append(site)
            for station in {site[5], site[6]}:
                if station:
                    by_id.setdefault(station, []).append(site)
            by_region.setdefault(site[0], {}).setdefault(site[1], []).append(site)
    return (time.perf_counter() - start) * 1000, len(sites)


def program_load(probe, prefix):
    out = subprocess.run([probe, "load", prefix], stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    fields = dict(zip(out[0::2], out[1::2]))
    return float(fields["ms"]), int(fields["sites"]), int(fields["peak_kb"]) / 1024.0


def main(probe):
    root = tempfile.mkdtemp(prefix="ostrel-sites-bench-")
    try:
        figures = {}
        for size in SIZES:
            prefix = os.path.join(root, str(size))
            os.makedirs(os.path.join(prefix, "MyDevice"))
            path = os.path.join(prefix, "MyDevice", "DGPSSites.csv")
            subprocess.run([probe, "make", path, str(size)], check=True)
            loads = [program_load(probe, prefix) for _ in range(RUNS)]
            assert all(sites == size for _, sites, _ in loads), loads
            figures[size] = (statistics.median(ms for ms, _, _ in loads), max(mb for _, _, mb in loads))
        big = os.path.join(root, str(SIZES[-1]), "MyDevice", "DGPSSites.csv")
        python = [python_indices(big) for _ in range(3)]
        assert all(sites == SIZES[-1] for _, sites in python), python
        python_ms = statistics.median(ms for ms, _ in python)
        ms, mb = figures[SIZES[-1]]
        print("file: %d sites, %.1f MB, %.1f bytes a line" %
              (SIZES[-1], os.path.getsize(big) / 1e6, os.path.getsize(big) / SIZES[-1]))
        for size in SIZES:
            print("program: %6d sites in %6.2f ms (median of %d), %.3f ms per 1000, peak memory %.1f MB" %
                  (size, figures[size][0], RUNS, figures[size][0] * 1000 / size, figures[size][1]))
        print("python csv, same indices: %.1f ms (median of 3)" % python_ms)
        ratio = python_ms / ms
        growth = figures[SIZES[-1]][0] / figures[SIZES[0]][0] / (SIZES[-1] / SIZES[0])
        checks = (("under 30 ms", ms < 30), ("at least 8x csv (%.1fx)" % ratio, ratio >= 8),
                  ("linear (4x the sites: %.2f of 4x the time)" % growth, 0.5 < growth < 1.5),
                  ("under 40 MB", mb < 40))
        for legend, passed in checks:
            print("%-45s %s" % (legend, "ok" if passed else "MISSED"))
        return 0 if all(passed for _, passed in checks) else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
