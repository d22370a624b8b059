"""The History page in tmux against ostrel-sim: after about two minutes with
an unlocked start, a station switch and a stretch of noise (no reports), it
shows the plot with both axes, the unlocked span shaded, the switch marked
with the station's name and the figures; in UTF-8 and, under LANG=C, in
ASCII. The span keys switch. The history goes on while Configure is shown,
and ostrel-ctl status answers beside the program meanwhile.

    tui_history_test.py OSTREL OSTREL_SIM OSTREL_CTL SCENARIO
"""

import re
import subprocess
import sys
import time

from tui_session import OstrelSession, open_port

OSTREL, SIM, CTL, SCENARIO = sys.argv[1:5]

# Searching (SNR under 7) for 20 s, locked on 446, moved to 440 30 s later,
# a fade of 20 s from 60 s on that loses the lock while reports go on, then
# noise for 12 s in which no report gets through.
SIM_ARGS = ("--search-seconds", "20", "--station", "446", "--switch-to", "440", "--switch-after", "30",
            "--fade-after", "60", "--fade-seconds", "20",
            "--noise-after", "95", "--noise-seconds", "12", "--seed", "5")


def station_name(session, identifier):
    """The name the Status page shows for the station heard."""
    session.keys("F3")
    screen = session.wait_for("Station ID:  %d" % identifier, timeout=90)
    found = re.search(r"Site:\s+(.*?)\s*[│|]", screen)
    assert found, screen
    return found.group(1).strip()


def ctl_status(session):
    return subprocess.run([CTL, "--port", "COM1:", "status", "--json", "--timeout", "10"], env=session.env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)


def plot_rows(screen):
    lines = screen.splitlines()
    top = next(i for i, line in enumerate(lines) if "Last " in line)
    bottom = next(i for i, line in enumerate(lines) if "SNR now" in line)
    return lines[top:bottom + 1]


def history(width, height, ascii_only):
    env = {"LANG": "C", "LC_ALL": "C"} if ascii_only else {"LANG": "C.UTF-8"}
    with OstrelSession(OSTREL, SIM, sim_args=SIM_ARGS, width=width, height=height, env=env) as session:
        open_port(session)
        # The Status page names each station the receiver locks on.
        first = station_name(session, 446)
        second = station_name(session, 440)
        # Off the Status page: the history goes on, and so does status.json.
        session.keys("F1")
        session.wait_for("Use the same port")
        answered = ctl_status(session)
        assert answered.returncode == 0, answered.stderr
        assert '"station_id":440' in answered.stdout.replace(" ", ""), answered.stdout
        # Past the noise and some reports after it.
        while time.monotonic() - session.sim_started < 120:
            time.sleep(1)
        session.keys("F4")
        screen = session.wait_for("SNR now", timeout=20)
        rows = "\n".join(plot_rows(screen))
        assert re.search(r"SNR now \d+, lowest \d+, median \d+, highest \d+;\s+locked \d+% of the time", screen), screen
        assert "Local time" in rows and "dB" in rows, rows
        assert re.search(r"\d\d:\d\d", rows), rows
        shade, mark, tick = (".", "v", "+") if ascii_only else ("░", "▼", "┤")
        assert shade in rows, rows
        assert tick in rows, rows
        # Each name as far as there is room before the next mark.
        assert mark + first[:3] in rows, (first, rows)
        assert mark + second[:4] in rows, (second, rows)
        if ascii_only:
            assert all(ord(c) < 128 for c in rows), rows
        else:
            assert any(0x2800 <= ord(c) <= 0x28FF for c in rows), rows
        # The reports taken while Configure was shown are plotted too: the
        # locked share counts them (the unlocked search is a minority).
        locked = int(re.search(r"locked (\d+)%", screen).group(1))
        assert 40 <= locked < 100, screen
        for key, span in (("2", "Last hour"), ("3", "Last 24 hours"), ("1", "Last 10 minutes")):
            session.keys(key)
            session.wait_for(span)
        session.keys("F10")
        assert session.wait_exit(timeout=30) == 0


SCENARIOS = {
    "utf8_80x24": lambda: history(80, 24, False),
    "utf8_120x40": lambda: history(120, 40, False),
    "ascii_80x24": lambda: history(80, 24, True),
}

if __name__ == "__main__":
    SCENARIOS[SCENARIO]()
    print("passed:", SCENARIO)
