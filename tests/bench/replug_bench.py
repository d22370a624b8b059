"""How soon the terminal program takes a receiver back after it is plugged
in again: `ostrel --open` in tmux on a receiver (ostrel-sim) behind a by-id
name; each round unplugs it (the by-id link removed, the simulator ended)
and plugs another in under the same name, the link renamed into place as
udev makes it. Timed from the rename to the debug output's line that the
port is open again, and to the one that the receiver is tuned.

    python3 tests/bench/replug_bench.py build/default/tui/ostrel build/default/sim/ostrel-sim [ROUNDS]

The goal: tuned again within 3 s of the return."""

import datetime
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tui"))
from tui_session import OstrelSession  # noqa: E402

GOAL = 3.0
BY_ID = "usb-Korvex_DGPS_Beacon_A1B2-if00-port0"


def logged_at(log, text, after):
    """Wall-clock seconds of the first debug line with text stamped after `after`."""
    for line in log.splitlines():
        stamp, _, rest = line.partition(" ")
        if text not in rest:
            continue
        when = datetime.datetime.fromisoformat(stamp).timestamp()
        if when >= after - 0.001:
            return when
    return None


def main(ostrel, sim, rounds):
    by_id = os.path.join(os.environ.get("TMPDIR", "/tmp"), "ostrel-replug-bench-%d" % os.getpid())
    os.makedirs(by_id)
    link = os.path.join(by_id, BY_ID)
    staged = os.path.join(by_id, ".staged")
    receivers = []

    def plug(session):
        process = subprocess.Popen([sim, "--link", staged, "--search-seconds", "1"], env=session.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        assert process.stdout.readline().strip(), "ostrel-sim did not start"
        receivers.append(process)
        returned = time.time()
        os.rename(staged, link)
        return returned

    def unplug():
        os.unlink(link)
        process = receivers.pop()
        process.terminate()
        process.wait(10)

    def setup(session):
        session.stop_sim()
        plug(session)

    opened, tuned = [], []
    try:
        with OstrelSession(ostrel + " --open", sim, env={"OSTREL_SERIAL_BY_ID_DIR": by_id}, setup=setup) as session:
            session.wait_for("Close Port", timeout=20)
            for _ in range(rounds):
                unplug()
                session.wait_for("Open Port", timeout=20)
                returned = plug(session)
                deadline = time.monotonic() + 30
                while True:
                    log = session.debug_log()
                    done = logged_at(log, "the receiver is prepared and tuned", returned)
                    if done or time.monotonic() > deadline:
                        break
                    time.sleep(0.05)
                assert done, "not taken back:\n" + log[-2000:]
                opened.append(logged_at(log, "port open for reading and writing", returned) - returned)
                tuned.append(done - returned)
                session.wait_for("Close Port")
    finally:
        for process in receivers:
            process.terminate()
            process.wait(10)
        for name in (link, staged):
            if os.path.lexists(name):
                os.unlink(name)
        os.rmdir(by_id)

    for legend, figures in (("return to port open", opened), ("return to tuned", tuned)):
        print("%-22s median %.3f s, max %.3f s over %d rounds" %
              (legend, statistics.median(figures), max(figures), len(figures)))
    print("goal: tuned within %.1f s: %s" % (GOAL, "met" if max(tuned) < GOAL else "NOT met"))
    return 0 if max(tuned) < GOAL else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 10))
