"""End-to-end: ostrel in tmux on a simulated receiver, driven with the keys
a user presses, checked on the screen and in registry.reg.

    tui_e2e_test.py OSTREL OSTREL_SIM SCENARIO
"""

import re
import sys
import time

from tui_session import OstrelSession, close_message_box, open_port


def tune_by_frequency(session):
    session.keys("F2")
    session.wait_for("Tune Automatically")
    # Focus starts on "Tune Automatically"; the next radio is by frequency.
    session.keys("Tab", "Space")
    session.wait_for("(*) Tune by Frequency:")
    session.keys("Tab", "3", "Tab", "Down")   # 300.0 kHz, 100 bps
    session.wait_for("[300.0")
    session.keys("Tab", "Tab", "Enter")      # past "Tune by Site:" to Tune
    # The tune ends on the acknowledgement, often before "Busy" could be seen.
    close_message_box(session, "Beacon Tuned Successfully!")


def tune_by_site(session):
    session.keys("BTab", "Space")            # back to "Tune by Site:"
    session.wait_for("(*) Tune by Site:")
    session.keys("Tab", "Down", "Down", "Down")  # the blank region, Africa, Asia, Europe
    session.wait_for("[Europe")
    session.keys("Tab", "Down", "Tab", "Down")   # the first country, its first beacon
    beacon = ""
    for _ in range(200):   # until the beacon list shows its first site
        found = re.search(r"Beacon:\s+\[(.*?)\s*v\]", session.screen())
        beacon = found.group(1).strip() if found else ""
        if beacon:
            break
        time.sleep(0.02)
    assert beacon, session.screen()
    session.keys("Tab", "Enter")
    close_message_box(session, "Beacon Tuned Successfully!")
    return beacon


def ok_saves_everything():
    with OstrelSession(OSTREL, SIM) as session:
        open_port(session)
        tune_by_frequency(session)
        beacon = tune_by_site(session)
        session.keys("F3")
        session.wait_for("Receiver Health")
        session.wait_for(beacon[:20])
        session.wait_for("Yes", timeout=20)
        screen = session.wait_for(" bps")
        assert re.search(r"Signal to Noise Ratio:\s+\d+", screen), screen
        session.keys("F10")
        assert session.wait_exit(timeout=20) == 0
        registry = session.registry()
        assert '"TuneMode"=dword:00000002' in registry, registry
        assert '"BeaconToDevicePort"="COM1:"' in registry, registry
        assert beacon in registry, registry


def escape_cancels():
    with OstrelSession(OSTREL, SIM) as session:
        open_port(session)
        session.keys("F2")
        session.wait_for("Tune Automatically")
        session.keys("Escape")
        assert session.wait_exit(timeout=20) == 0
        registry = session.registry()
        assert "TuneMode" not in registry and "BeaconToDevicePort" not in registry, registry


if __name__ == "__main__":
    OSTREL, SIM, scenario = sys.argv[1:4]
    {"ok": ok_saves_everything, "escape": escape_cancels}[scenario]()
    print("1 passed, 0 failed")
