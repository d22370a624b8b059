"""The time `ostrel-ctl survey` takes beyond what it asked the receiver for:
for each station, the dwell (or, once locked, the receiver's own time to
lock) and the listening are the receiver's; everything else (tuning, the
acknowledgement, the full status, the tune back at the end, loading the
catalogue) is the survey's own. Goal: under 1 s per station.

Against ostrel-sim standing in Hamburg, stations within RADIUS km (default
600: locked and unlocked ones), dwell and listen as given.

    python3 tests/bench/survey_overhead_bench.py build/default/ctl/ostrel-ctl build/default/sim/ostrel-sim \\
        [RADIUS] [DWELL] [LISTEN]
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

GOAL_PER_STATION = 1.0


def main():
    ctl, sim = sys.argv[1:3]
    radius, dwell, listen = (sys.argv[3:6] + ["600", "3", "2"][len(sys.argv[3:6]):])
    root = tempfile.mkdtemp(prefix="ostrel-survey-bench-")
    prefix = os.path.join(root, "prefix")
    for folder in ("MyDevice", "Windows", "dosdevices"):
        os.makedirs(os.path.join(prefix, folder))
    os.chmod(prefix, 0o700)
    env = dict(os.environ, OSTREL_PREFIX=prefix, LC_ALL="C.UTF-8")
    env.pop("XDG_RUNTIME_DIR", None)
    simulator = subprocess.Popen([sim, "--port", "COM1:", "--seed", "7", "--position", "53.55,9.99"], env=env,
                                 stdout=subprocess.PIPE, text=True)
    try:
        assert simulator.stdout.readline().strip(), "ostrel-sim did not start"
        started = time.monotonic()
        result = subprocess.run([ctl, "survey", "--near", "53.55,9.99", "--radius", radius, "--dwell", dwell,
                                 "--listen", listen, "--json"], env=env, stdout=subprocess.PIPE, text=True,
                                timeout=3600)
        wall = time.monotonic() - started
    finally:
        simulator.send_signal(signal.SIGTERM)
        simulator.wait(10)
        shutil.rmtree(root, ignore_errors=True)
    assert result.returncode == 0, result
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    stations, summary = lines[:-1], lines[-1]
    asked = 0.0
    for station in stations:
        waited = station["seconds_to_lock"] if station["locked"] else float(dwell)
        asked += waited + float(listen)
    beyond = (wall - asked) / len(stations)
    locked = sum(station["locked"] for station in stations)
    print("%d stations (%d locked), dwell %s s, listen %s s" % (len(stations), locked, dwell, listen))
    print("survey %.2f s from start to exit (%.2f s by its own count); dwell, lock and listening %.2f s"
          % (wall, summary["seconds"], asked))
    print("beyond them: %.3f s per station (goal under %.1f s): %s"
          % (beyond, GOAL_PER_STATION, "met" if beyond < GOAL_PER_STATION else "NOT MET"))
    return 0 if beyond < GOAL_PER_STATION else 1


if __name__ == "__main__":
    sys.exit(main())
