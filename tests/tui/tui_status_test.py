"""End-to-end: what the Status page shows against a receiver that falls
silent, hangs up, floods the line or sends corrupt sentences, and once its
status monitor was stopped from outside. Each scenario
waits for its condition with a generous bound; the figures themselves come
from tests/bench/status_bench.py.

    tui_status_test.py OSTREL OSTREL_SIM SCENARIO [OSTREL_EVENT]
"""

import sys

import status_scenarios as scenarios


def check(name, seconds, bound):
    print("%s: %.2f s (bound %.0f s)" % (name, seconds, bound))
    assert seconds <= bound, "%s took %.2f s" % (name, seconds)


def stale():
    check("stale display after silence", scenarios.stale_after_silence(OSTREL, SIM), 12)


def terminated():
    check("stale display after the status monitor was stopped",
          scenarios.stale_after_terminate(OSTREL, SIM, EVENT), 12)


def hang_up():
    check("port closed after a hang-up", scenarios.closed_after_hang_up(OSTREL, SIM), 8)


def noise():
    check("live values after noise", scenarios.recovery_after_noise(OSTREL, SIM), 8)


def burst():
    check("live values after a burst", scenarios.recovery_after_burst(OSTREL, SIM), 8)


def checksum():
    corrupt, good = scenarios.corrupt_readings_shown(OSTREL, SIM)
    print("corrupt readings shown: %d, good readings shown: %d" % (corrupt, good))
    assert corrupt == 0
    assert good >= 4, "the good reports are shown"


def long_configure():
    check("current reading after 40 s on Configure", scenarios.current_after_configure(OSTREL, SIM), 6)


if __name__ == "__main__":
    OSTREL, SIM, scenario = sys.argv[1:4]
    EVENT = sys.argv[4] if len(sys.argv) > 4 else None
    {"stale": stale, "terminated": terminated, "hang_up": hang_up, "noise": noise, "burst": burst, "checksum": checksum,
     "long_configure": long_configure}[scenario]()
    print("1 passed, 0 failed")
