"""How close ostrel-ctl status ends to the time asked, and how soon after a
signal, against a receiver that never reports (a bare pty) and beside a
program that has stopped publishing:
  - timeout: `status --timeout T` from start to exit, minus T
    (goal: under 0.2 s), T = 0.5, 1, 2 and 5;
  - signal: SIGINT and SIGTERM during `status --follow`, from the signal to
    the exit, the withdrawal of the full status ("$PCSI,1,0") included
    (goal: under 1 s), reading the port and waiting on a published status.

    python3 tests/bench/ctl_timeout_bench.py build/default/ctl/ostrel-ctl [RUNS]

Each figure is the worst of RUNS runs (default 5)."""

import json
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT_GOAL = 0.2
SIGNAL_GOAL = 1.0

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ctl"))
from ctl_test import GUI_STAND_IN as HOLDER  # noqa: E402  holds a pty as the desktop frontend would


def silent_pty():
    master, slave = pty.openpty()
    path = os.ttyname(slave)
    os.close(slave)
    return master, path


def drain(master):
    while select.select([master], [], [], 0)[0]:
        try:
            os.read(master, 4096)
        except OSError:
            return


def timeout_overshoot(ctl, env, path, seconds):
    started = time.monotonic()
    subprocess.run([ctl, "--port", path, "status", "--timeout", str(seconds)], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic() - started - seconds


def signal_latency(command, env, number, ready):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    ready()
    sent = time.monotonic()
    process.send_signal(number)
    process.wait(30)
    return time.monotonic() - sent


def main(ctl, runs=5):
    root = tempfile.mkdtemp(prefix="ostrel-ctl-bench-")
    env = dict(os.environ, OSTREL_PREFIX=os.path.join(root, "prefix"), LC_ALL="C.UTF-8")
    env.pop("XDG_RUNTIME_DIR", None)
    master, path = silent_pty()
    missed = False
    try:
        print("timeout overshoot (goal under %.1f s), worst of %d:" % (TIMEOUT_GOAL, runs))
        for seconds in (0.5, 1, 2, 5):
            worst = max(timeout_overshoot(ctl, env, path, seconds) for _ in range(runs))
            drain(master)
            missed |= not 0 <= worst < TIMEOUT_GOAL
            print("  --timeout %-4s %+.3f s  %s" % (seconds, worst, "ok" if 0 <= worst < TIMEOUT_GOAL else "MISSED"))

        print("signal to exit (goal under %.1f s), worst of %d:" % (SIGNAL_GOAL, runs))

        def port_ready():
            # The command is reading once it asked for the full status.
            seen = b""
            while b"$PCSI,1\r\n" not in seen:
                try:
                    if select.select([master], [], [], 10)[0]:
                        seen += os.read(master, 4096)
                except OSError:  # EIO until the command has opened the line
                    time.sleep(0.02)
            time.sleep(0.3)

        for name, number in (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM)):
            worst = max(signal_latency([ctl, "--port", path, "status", "--follow", "--timeout", "60"], env, number,
                                       port_ready) for _ in range(runs))
            drain(master)
            missed |= worst >= SIGNAL_GOAL
            print("  %-7s on the port          %.3f s  %s" % (name, worst, "ok" if worst < SIGNAL_GOAL else "MISSED"))

        # A published status, followed while no new one comes.
        for folder in ("dosdevices", "run"):
            os.makedirs(os.path.join(env["OSTREL_PREFIX"], folder), mode=0o700, exist_ok=True)
        os.chmod(env["OSTREL_PREFIX"], 0o700)
        os.symlink(path, os.path.join(env["OSTREL_PREFIX"], "dosdevices", "com1"))
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, path], stdout=subprocess.PIPE, text=True)
        assert holder.stdout.readline().strip() == "holding"
        status = os.path.join(env["OSTREL_PREFIX"], "run", "status.json")

        def published_ready():
            reading = {"time": "2026-12-25T00:00:00.000+00:00", "locked": False, "strength": 1, "snr": 1,
                       "frequency_khz": 300.0, "bit_rate": 100, "station_id": None, "station": None,
                       "port": "COM1:", "source": "ostrel"}
            with open(status, "w") as out:
                out.write(json.dumps(reading) + "\n")
            time.sleep(0.5)

        try:
            for name, number in (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM)):
                worst = 0.0
                for _ in range(runs):
                    published_ready()
                    worst = max(worst, signal_latency([ctl, "status", "--follow", "--timeout", "60"], env, number,
                                                      lambda: time.sleep(0.5)))
                missed |= worst >= SIGNAL_GOAL
                print("  %-7s on a published file %.3f s  %s" % (name, worst,
                                                                 "ok" if worst < SIGNAL_GOAL else "MISSED"))
        finally:
            holder.kill()
            holder.wait()
    finally:
        os.close(master)
        shutil.rmtree(root, ignore_errors=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], *(int(arg) for arg in sys.argv[2:3])))
