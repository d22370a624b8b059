"""How fast the desktop window goes after OK or Esc with the receiver's port
open, on a private Xvfb, through gui_probe (the real ostrel-gui with a
stopwatch), once with an answering and once with a silent receiver:
  - hidden: from the press to the window hidden (goal < 0.2 s);
  - exit: from the press to the end of the process, the receiver released
    without a window meanwhile (reported; bounded by the release's own waits);
  - released: the receiver got the release tune (status interval 0).

The bytes the program sends pass through socat on their way to ostrel-sim,
and socat's dump of them is where the release tune is looked for.

    python3 tests/bench/gui_close_bench.py build/default/tests/bench/gui_probe build/default/sim/ostrel-sim [RUNS]
    ... --bounds HIDDEN_S EXIT_S   (a test's generous bounds instead of the goals)
    ... --second OSTREL_GUI        (also: a second start while a silent
                                    receiver is released is told Ostrel is running)
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from gui_bench import start_xvfb  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
from gui_command_line_test import text, wait_for  # noqa: E402

HIDDEN_GOAL_S = 0.2
# The release: a $GPMSK tune whose last field, the status interval, is 0.
RELEASE = re.compile(r"\$GPMSK,[^$*\\]*,0(?![0-9])")


def leave_once(probe, sim, env, work, key, silent, second):
    """One run; returns (hidden s, exit s, released and a second start refused)."""
    run = tempfile.mkdtemp(prefix="run-", dir=work)
    prefix = os.path.join(run, "prefix")
    os.makedirs(os.path.join(prefix, "dosdevices"), mode=0o700)
    env = dict(env, OSTREL_PREFIX=prefix, XDG_RUNTIME_DIR=run)
    receiver = os.path.join(run, "receiver")
    sim_out = os.path.join(run, "sim.out")
    with open(sim_out, "w") as out:
        simulator = subprocess.Popen([sim, "--link", receiver, "--search-seconds", "2"] + (["--silent"] if silent else []),
                                     env=env, stdout=out, stderr=subprocess.DEVNULL)
    dump = os.path.join(run, "line.dump")
    relay = None
    try:
        if not wait_for(lambda: text(sim_out).strip()):
            raise SystemExit("gui_close_bench: the simulator did not start")
        with open(dump, "w") as log:
            relay = subprocess.Popen(["socat", "-v", "pty,link=%s,raw,echo=0" % os.path.join(prefix, "dosdevices", "com1"),
                                      "%s,raw,echo=0" % receiver], stderr=log)
        if not wait_for(lambda: os.path.exists(os.path.join(prefix, "dosdevices", "com1"))):
            raise SystemExit("gui_close_bench: socat made no port")
        started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        program = subprocess.Popen([probe, key, str(started)], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        figures = {}
        refused = True
        for line in program.stdout:
            name, _, value = line.strip().partition(" ")
            figures[name] = value
            if name == "hidden" and second:
                # While the receiver is released without a window, the
                # program still holds its lock: a second start is told so.
                other = subprocess.run([second], env=env, capture_output=True, text=True, timeout=60)
                refused = other.returncode == 0 and "already running" in other.stderr
        _, err = program.communicate(timeout=120)
        ended = time.clock_gettime_ns(time.CLOCK_MONOTONIC) / 1e6
        if "pressed" not in figures or "hidden" not in figures:
            raise SystemExit("gui_close_bench: the probe did not leave:\n%r\n%s" % (figures, err))
        time.sleep(0.2)  # socat writes its dump as the bytes pass
        released = RELEASE.search(text(dump).replace("\n", "")) is not None
        return float(figures["hidden"]) / 1e3, (ended - float(figures["pressed"])) / 1e3, released and refused
    finally:
        for process in (relay, simulator):
            if process:
                process.send_signal(signal.SIGTERM)
                process.wait()


def main(argv):
    probe, sim = argv[0], argv[1]
    rest = argv[2:]
    bounds = None
    second = None
    if rest[:1] == ["--bounds"]:
        bounds = (float(rest[1]), float(rest[2]))
        rest = rest[3:]
    if rest[:1] == ["--second"]:
        second = rest[1]
        rest = rest[2:]
    runs = int(rest[0]) if rest else 3
    work = tempfile.mkdtemp(prefix="ostrel-gui-close-")
    os.chmod(work, 0o700)
    xvfb, display = start_xvfb(work)
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    failed = 0
    try:
        for key, legend in (("ok", "OK"), ("esc", "Esc")):
            for silent in (False, True):
                name = "%s, %s receiver" % (legend, "silent" if silent else "answering")
                # An answering receiver is released in a moment, before a
                # second start could look; a silent one's release lasts.
                results = [leave_once(probe, sim, env, work, key, silent, second if silent else None)
                           for _ in range(runs)]
                hidden = [r[0] for r in results]
                exits = [r[1] for r in results]
                released = all(r[2] for r in results)
                hidden_bound = bounds[0] if bounds else HIDDEN_GOAL_S
                ok = max(hidden) < hidden_bound and released and (not bounds or max(exits) < bounds[1])
                failed += not ok
                print("%-26s hidden median %.3f s, worst %.3f s (goal < %.1f s); exit median %.2f s, worst %.2f s; "
                      "release tune %s: %s" % (name, statistics.median(hidden), max(hidden), hidden_bound,
                                               statistics.median(exits), max(exits),
                                               "sent" if released else "NOT sent (or a second start not refused)",
                                               "met" if ok else "NOT met"))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
