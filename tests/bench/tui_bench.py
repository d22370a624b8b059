"""Measures the terminal program as a user feels it:
  - startup: from launch to a drawn sheet (the bundled catalogue loaded);
  - key response: from a key press to the changed screen (no blocking work);
  - idle cost: CPU of `ostrel` with the Status page shown and the port open.

    python3 tests/bench/tui_bench.py build/default/tui/ostrel build/default/sim/ostrel-sim

Screens are read by polling tmux every few milliseconds, so the figures
include that polling (they are upper bounds)."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tui"))
from tui_session import OstrelSession  # noqa: E402


def clock_ticks(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def main(ostrel, sim):
    startups, responses = [], []
    for _ in range(5):
        with OstrelSession(ostrel, sim) as session:
            session.wait_for("Use the same port", timeout=10)
            startups.append(time.monotonic() - session.started)
    with OstrelSession(ostrel, sim) as session:
        session.wait_for("Use the same port")
        session.keys("Tab", "Tab", "Tab", "Tab", "Enter")
        session.wait_for("Beacon connected")
        session.keys("Enter")
        session.wait_for("Beacon connected", gone=True)
        for _ in range(10):
            for key, shown in (("F3", "Receiver Health"), ("F1", "Use the same port")):
                start = time.monotonic()
                session.keys(key)
                session.wait_for(shown)
                responses.append(time.monotonic() - start)
        session.keys("F3")
        session.wait_for("Receiver Health")
        pid = session.program_pid()
        ticks_per_second = os.sysconf("SC_CLK_TCK")
        seconds = 20.0
        before = clock_ticks(pid)
        time.sleep(seconds)
        used = (clock_ticks(pid) - before) / ticks_per_second
    print("startup to drawn sheet: median %.0f ms, max %.0f ms (5 runs)" %
          (1000 * statistics.median(startups), 1000 * max(startups)))
    print("key to changed screen: median %.0f ms, max %.0f ms (%d presses)" %
          (1000 * statistics.median(responses), 1000 * max(responses), len(responses)))
    print("idle on the Status page, port open: %.2f%% of one core over %.0f s" % (100 * used / seconds, seconds))


if __name__ == "__main__":
    main(*sys.argv[1:3])
