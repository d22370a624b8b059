"""The regression captures (tests/data/captures/): each played back by
ostrel-sim --replay and read by ostrel-ctl status --json --follow gives the
readings kept beside it (times left out) and ends as it should. A few
checks per capture say what the readings must show, so a capture or its
expected readings made again wrongly do not pass either.

    replay_test.py OSTREL_CTL OSTREL_SIM NAME
"""

import itertools
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "captures"))
from replay_readings import CAPTURES, HERE, replay  # noqa: E402


def runs(readings, key):
    return [value for value, _ in itertools.groupby(reading[key] for reading in readings)]


def all_locked_on_helgoland(readings):
    return all(r["locked"] and r["station"] == "Helgoland" for r in readings)


# What each capture's readings show, whatever their exact values.
SHOWS = {
    "noise": all_locked_on_helgoland,
    "burst": all_locked_on_helgoland,
    "silence": lambda readings: all_locked_on_helgoland(readings) and len(readings) <= 6,
    "hangup": all_locked_on_helgoland,
    "checksums": lambda readings: all_locked_on_helgoland(readings) and all(r["snr"] != 88 for r in readings),
    "switch": lambda readings: runs(readings, "station") == ["Helgoland", "Zeven"] and all(r["locked"] for r in readings),
    "fade": lambda readings: runs(readings, "locked") == [True, False, True] and
    all(r["snr"] < 7 and r["frequency_khz"] == 298.5 for r in readings if not r["locked"]),
}


def main(ctl, sim, name):
    _, _, (exit_status, error_text) = CAPTURES[name]
    with open(os.path.join(HERE, name + ".expected"), encoding="utf-8") as expected_file:
        expected = [json.loads(line) for line in expected_file]
    readings, status, error = replay(ctl, sim, os.path.join(HERE, name + ".capture"))
    assert status == exit_status and error_text in error, (status, error)
    assert readings == expected, "\n".join(["got:"] + [json.dumps(r) for r in readings] +
                                           ["expected:"] + [json.dumps(r) for r in expected])
    assert len(readings) >= 3 and SHOWS[name](readings), readings


if __name__ == "__main__":
    main(*sys.argv[1:4])
    print("passed")
