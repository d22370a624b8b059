"""How fresh and how true the Status page is against ostrel-sim on a pty:
  - latency: the line kept full at 480 bytes/s for 60 s; for each $CRMSS,
    from the simulator writing it to its strength on screen
    (goal: median under 0.8 s, maximum under 1.5 s);
  - stale: from the last report before silence to "N/A" (goal: 6 s);
  - hang-up: from the simulator hanging up to "Port Closed" (goal: 2 s);
  - noise, burst: from the first report after 10 s of noise at line rate,
    or after a 100 kB burst without a line end, to live values (goal: 3 s);
  - configure: after 40 s on Configure, from showing Status to the reading
    current then (goal: 2 s);
  - checksum: readings of wrong-checksum sentences shown (goal: none).

    python3 tests/bench/status_bench.py build/default/tui/ostrel build/default/sim/ostrel-sim [latency]

Screens are read every 20 ms, so each figure is an upper bound by that much.
With "latency" only the 60 s stream runs."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tui"))
import status_scenarios as scenarios  # noqa: E402


def verdict(ok):
    return "ok" if ok else "MISSED"


def main(ostrel, sim, only=None):
    latencies, missed = scenarios.latency_stream(ostrel, sim)
    median, worst = scenarios.summary(latencies)
    print("latency at 480 bytes/s for 60 s: median %.3f s, max %.3f s over %d reports, %d never shown  [%s]" %
          (median, worst, len(latencies), missed, verdict(median < 0.8 and worst < 1.5 and missed == 0)))
    if only == "latency":
        return
    figures = (
        ("stale display after silence", scenarios.stale_after_silence, 6.0),
        ("port closed after a hang-up", scenarios.closed_after_hang_up, 2.0),
        ("live values after 10 s of noise", scenarios.recovery_after_noise, 3.0),
        ("live values after a 100 kB burst", scenarios.recovery_after_burst, 3.0),
        ("current reading after 40 s on Configure", scenarios.current_after_configure, 2.0),
    )
    for name, measure, goal in figures:
        seconds = measure(ostrel, sim)
        print("%s: %.3f s (goal %.1f s)  [%s]" % (name, seconds, goal, verdict(seconds < goal)))
    corrupt, good = scenarios.corrupt_readings_shown(ostrel, sim)
    print("wrong-checksum readings shown: %d of %d readings  [%s]" % (corrupt, good, verdict(corrupt == 0)))


if __name__ == "__main__":
    main(*sys.argv[1:4])
