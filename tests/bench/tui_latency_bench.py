"""How long the user waits on the terminal program with ostrel-sim as the
receiver: from the key press to the answer on the screen (or to the exit).

  - Open Port: Enter on "Open Port" until "Beacon connected ..." shows;
  - OK: F10 with the port open until the program has ended;
  - Esc: Esc with the port open until the program has ended, once with a
    live receiver and once with a silent one (it never acknowledges).

    python3 tests/bench/tui_latency_bench.py build/default/tui/ostrel build/default/sim/ostrel-sim [RUNS]

Screens are polled every 20 ms, so each figure may be up to that much high.
The goals: Open Port under 2.5 s, OK under 3 s, Esc under 3 s live and under
5 s silent."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tui"))
from tui_session import OstrelSession  # noqa: E402

GOALS = {"Open Port": 2.5, "OK": 3.0, "Esc, live receiver": 3.0, "Esc, silent receiver": 5.0}


def open_port(session, answer):
    session.wait_for("Use the same port")
    session.keys("Tab", "Tab", "Tab", "Tab")
    start = time.monotonic()
    session.keys("Enter")
    session.wait_for(answer, timeout=30)
    took = time.monotonic() - start
    session.keys("Enter")
    session.wait_for(answer, gone=True)
    return took


def leave(session, key):
    start = time.monotonic()
    session.keys(key)
    session.wait_exit(timeout=30)
    return time.monotonic() - start


def main(ostrel, sim, runs=3):
    figures = {name: [] for name in GOALS}
    for _ in range(runs):
        for key, name in (("F10", "OK"), ("Escape", "Esc, live receiver")):
            with OstrelSession(ostrel, sim) as session:
                figures["Open Port"].append(open_port(session, "for reading and writing."))
                figures[name].append(leave(session, key))
        with OstrelSession(ostrel, sim, sim_args=("--silent",)) as session:
            open_port(session, "for reading and writing.")
            figures["Esc, silent receiver"].append(leave(session, "Escape"))
    failed = 0
    for name, goal in GOALS.items():
        worst = max(figures[name])
        verdict = "ok" if worst < goal else "OVER"
        failed += verdict != "ok"
        print("%-22s median %5.2f s, worst %5.2f s over %d runs; goal under %.1f s: %s" %
              (name, statistics.median(figures[name]), worst, len(figures[name]), goal, verdict))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 3))
