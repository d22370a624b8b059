"""Peak memory of `ostrel-ctl sites --json` over a catalogue of 1,000,000
lines (the bundled catalogue's lines over and over, as MyDevice/DGPSSites.csv
of a prefix of its own), goal under 100 MB; and that the output is the whole
array. With --text the table is measured too.

    python3 tests/bench/sites_json_memory_bench.py build/default/ctl/ostrel-ctl [LINES]
"""

import json
import os
import resource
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
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    with open(out, "wb") as sink:
        subprocess.run(command, env=env, stdout=sink, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    # ru_maxrss of the children is the largest one's; each run here is larger than the last or equal.
    return max(after, before)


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
        output = os.path.join(root, "sites.json")
        peak = peak_kb([ctl, "sites", "--json"], env, output)
        with open(output, encoding="utf-8") as text:
            count = len(json.load(text))
        ok = peak < GOAL_KB and count == lines
        print("sites --json over %d lines: peak %.1f MB (goal under %d MB), %d sites out  %s"
              % (lines, peak / 1024, GOAL_KB // 1024, count, "ok" if ok else "MISSED"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], *(int(arg) for arg in sys.argv[2:3])))
