"""Peak memory of `ostrel-ctl sites --json` over a catalogue of 1,000,000
lines (the bundled catalogue's lines over and over, as MyDevice/DGPSSites.csv
of a prefix of its own), goal under 100 MB, also when ranked with --near;
and that the output is the whole array. The table (no goal) is measured too.

    python3 tests/bench/sites_json_memory_bench.py build/default/ctl/ostrel-ctl [LINES]
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

GOAL_KB = 100 * 1024


def bundled_lines(ctl):
    share = os.path.join(os.path.dirname(os.path.abspath(ctl)), "..", "share", "ostrel", "DGPSSites.csv")
    with open(share, encoding="utf-8") as text:
        return [line for line in text.read().splitlines() if line.count(",") >= 6]


def peak_kb(command, env, out):
    # Each run's own peak: RUSAGE_CHILDREN would give the largest of all runs so far.
    with open(out, "wb") as sink:
        child = subprocess.Popen(command, env=env, stdout=sink)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise SystemExit("%s failed (%d)" % (" ".join(command), status))
    return usage.ru_maxrss


def main(ctl, lines=1000000):
    root = tempfile.mkdtemp(prefix="ostrel-sites-bench-")
    try:
        prefix = os.path.join(root, "prefix")
        os.makedirs(os.path.join(prefix, "MyDevice"))
        source = bundled_lines(ctl)
        with open(os.path.join(prefix, "MyDevice", "DGPSSites.csv"), "w", encoding="utf-8") as out:
            for number in range(lines):
                out.write(source[number % len(source)] + "\n")
        env = dict(os.environ, OSTREL_PREFIX=prefix, LC_ALL="C.UTF-8")
        runs = (("sites --json", ["--json"], True),
                ("sites --json --near", ["--json", "--near", "53.55,9.99"], True),
                ("sites (table)", [], False))
        # Every run before any output is read: a child's peak counts the
        # memory of this process at the fork, and reading a million objects
        # makes it large.
        peaks = [peak_kb([ctl, "sites"] + arguments, env, os.path.join(root, "out%d" % number))
                 for number, (_, arguments, _) in enumerate(runs)]
        ok = True
        for number, (legend, arguments, goal) in enumerate(runs):
            with open(os.path.join(root, "out%d" % number), encoding="utf-8") as text:
                count = len(json.load(text)) if "--json" in arguments else len(text.read().splitlines()) - 1
            peak = peaks[number]
            met = count == lines and (peak < GOAL_KB or not goal)
            ok = ok and met
            print("%s over %d lines: peak %.1f MB (%s), %d sites out  %s"
                  % (legend, lines, peak / 1024, "goal under %d MB" % (GOAL_KB // 1024) if goal else "no goal",
                     count, "ok" if met else "MISSED"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], *(int(arg) for arg in sys.argv[2:3])))
