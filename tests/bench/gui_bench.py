"""Times the desktop window as a user feels it, on a private Xvfb with the
simulated receiver as COM1:, through gui_probe (the real ostrel-gui with a
stopwatch):
  - start: from launching the program to its first drawn window (goal < 300 ms);
  - key: from Ctrl-Tab to the next page repainted (goal < 50 ms);
  - idle: CPU of the whole process with the Status page live (goal < 1% of a core).

    python3 tests/bench/gui_bench.py build/default/tests/bench/gui_probe build/default/sim/ostrel-sim
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOALS = {"start": 300.0, "key": 50.0, "idle": 1.0}


def start_xvfb(work):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    return xvfb, ":" + number


def start_sim(sim, env, work):
    out = open(os.path.join(work, "sim.out"), "w+")
    process = subprocess.Popen([sim, "--port", "COM1:", "--search-seconds", "2"], env=env, stdout=out,
                               stderr=subprocess.DEVNULL)
    for _ in range(200):
        out.seek(0)
        if out.read().strip():
            return process
        time.sleep(0.05)
    raise SystemExit("gui_bench: the simulator did not start")


def probe(path, mode, env):
    started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    result = subprocess.run([path, mode, str(started)], env=env, capture_output=True, text=True, timeout=120)
    figures = {}
    for line in result.stdout.splitlines():
        name, value = line.split()
        figures.setdefault(name, []).append(float(value))
    if "drawn" not in figures:
        raise SystemExit("gui_bench: the probe drew nothing:\n" + result.stdout + result.stderr)
    return figures


def main(probe_path, sim):
    work = tempfile.mkdtemp(prefix="ostrel-gui-bench-")
    os.chmod(work, 0o700)
    xvfb, display = start_xvfb(work)
    env = dict(os.environ, DISPLAY=display, OSTREL_PREFIX=os.path.join(work, "prefix"), XDG_RUNTIME_DIR=work)
    env.pop("QT_QPA_PLATFORM", None)
    simulator = start_sim(sim, env, work)
    try:
        probe(probe_path, "start", env)  # the first start fills the font and disk caches
        starts = [probe(probe_path, "start", env)["drawn"][0] for _ in range(5)]
        keyed = probe(probe_path, "keys", env)
    finally:
        simulator.terminate()
        simulator.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    results = {
        "start": (statistics.median(starts), "ms from launch to the drawn window (median of 5; max %.1f)" % max(starts)),
        "key": (statistics.median(keyed["key"]),
                "ms from Ctrl-Tab to the repainted page (median of %d; max %.1f)" % (len(keyed["key"]), max(keyed["key"]))),
        "idle": (keyed["idle"][0], "% of a core with the Status page live (10 s)"),
    }
    met = True
    for name, (value, legend) in results.items():
        ok = value < GOALS[name]
        met = met and ok
        print("%-5s %8.2f %s: goal < %g, %s" % (name, value, legend, GOALS[name], "met" if ok else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
