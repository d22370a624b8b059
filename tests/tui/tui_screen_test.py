"""What the terminal program shows at 80x24 in tmux, read off the screen:
pop-up lists inside the page, every frame edge, ASCII frames without a UTF-8
locale, split escape sequences, the screen kept alive while busy, why a port
did not open, long names in lists, the Tab ring, the sheet centred at
120x40, and a scan that finds no port.

    tui_screen_test.py OSTREL OSTREL_SIM SCENARIO
"""

import fcntl
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import termios
import time

from tui_session import OstrelSession, close_message_box, open_port

OK_ROW = "[ OK ]  [ Cancel ]"
KEY_HELP = "Tab move  Space/Enter press  F1-F4 pages  F10 OK  Esc Cancel"
REVERSE = re.compile(r"\x1b\[(?:\d+;)*7m([^\x1b]*)")


def rows_of(screen):
    return screen.split("\n")


def country_list_on_last_country():
    with OstrelSession(OSTREL, SIM) as session:
        open_port(session, "for reading and writing.")
        session.keys("F2")
        session.wait_for("Tune Automatically")
        session.keys("Tab", "Tab", "Space")          # past "by Frequency" to "Tune by Site:"
        session.wait_for("(*) Tune by Site:")
        session.keys("Tab", "Down", "Down", "Down")  # the blank region, Africa, Asia, Europe
        session.wait_for("[Europe")
        session.keys("Tab", "End")
        found = None
        for _ in range(200):
            found = re.search(r"Country:\s+\[(\S.*?)\s*v\]", session.screen())
            if found:
                break
            time.sleep(0.02)
        assert found, session.screen()
        last = found.group(1).strip()
        closed = rows_of(session.screen())
        session.keys("Enter")
        session.wait_for("┘", timeout=5)
        time.sleep(0.3)
        opened = session.screen()
        rows = rows_of(opened)
        assert len([r for r in rows if r]) <= 24
        ok_row = next(i for i, r in enumerate(closed) if OK_ROW in r)
        assert rows[ok_row] == closed[ok_row], opened
        assert rows[ok_row + 1] == closed[ok_row + 1] and KEY_HELP in rows[ok_row + 1], opened
        marked = [m.group(1) for m in REVERSE.finditer(session.screen_with_attributes())]
        assert any(text.strip() == last for text in marked), (last, marked, opened)
        # Every row of the pop-up sits above the OK row.
        frame_rows = [i for i, r in enumerate(rows) if "┘" in r or "└" in r]
        assert frame_rows and max(frame_rows) < ok_row, opened
        session.keys("Escape")                       # closes the list, not the program
        session.wait_for("┘", gone=True, timeout=5)
        assert session.screen().count("Country:") == 1
        session.keys("Escape")
        assert session.wait_exit(timeout=20) == 0


def frame_edges(screen, corners):
    """Checks that every box is whole: each top-left corner has its top-right,
    bottom corners and side edges. Returns the number of boxes."""
    top_left, top_right, bottom_left, bottom_right, horizontal, vertical = corners
    rows = rows_of(screen)
    boxes = 0
    for top, row in enumerate(rows):
        for left, char in enumerate(row):
            below = rows[top + 1] if top + 1 < len(rows) else ""
            if char != top_left or len(below) <= left or below[left] != vertical or row[left + 1:left + 2] != horizontal:
                continue
            right = next((c for c in range(left + 1, len(row)) if row[c] == top_right), None)
            assert right is not None, "no top-right corner for row %d:\n%s" % (top, screen)
            bottom = next((r for r in range(top + 1, len(rows))
                           if len(rows[r]) > right and rows[r][left] == bottom_left), None)
            assert bottom is not None, "no bottom edge for the box at row %d:\n%s" % (top, screen)
            assert rows[bottom][right] == bottom_right, screen
            assert all(rows[r][left] == vertical and rows[r][right] == vertical for r in range(top + 1, bottom)), screen
            assert set(rows[bottom][left + 1:right]) == {horizontal}, screen
            boxes += 1
    return boxes


def configure_frames():
    with OstrelSession(OSTREL, SIM) as session:
        screen = session.wait_for("Use the same port")
        time.sleep(0.3)
        screen = session.screen()
        assert frame_edges(screen, "┌┐└┘─│") == 2, screen
        assert OK_ROW in screen and KEY_HELP in screen, screen


def ascii_frames():
    with OstrelSession(OSTREL, SIM, wrapper="env LANG=C LC_ALL=C") as session:
        session.wait_for("Use the same port")
        time.sleep(0.3)
        screen = session.screen()
        assert not set(screen) & set("┌┐└┘─│"), screen
        assert frame_edges(screen, "++++-|") == 2, screen


def split_arrow():
    with OstrelSession(OSTREL, SIM) as session:
        open_port(session, "for reading and writing.")
        session.keys("F2")
        session.wait_for("Tune Automatically")
        session.keys("Tab", "Space")
        session.wait_for("(*) Tune by Frequency:")
        session.keys("Tab")                          # the frequency list, blank
        first = "Frequency:           [283.5 "

        def blank(screen):
            return re.search(r"Frequency:\s+\[\s+v\]", screen) is not None
        for legend, pieces, shown in (
                ("Down, split after Esc", [b"\x1b", b"OB"], lambda screen: first in screen),
                ("Down in the other cursor mode, split after [", [b"\x1b[", b"B"],
                 lambda screen: first not in screen and "Frequency:           [2" in screen),
                ("Home as a terminal of another kind sends it: the blank first item", [b"\x1b[1", b"~"], blank),
                ("an unknown sequence: ignored", [b"\x1b[99", b"z"], blank)):
            for piece in pieces:
                session.raw(piece)
                time.sleep(0.06)
            deadline = time.monotonic() + 5
            while not shown(session.screen()) and time.monotonic() < deadline:
                time.sleep(0.02)
            assert shown(session.screen()), (legend, session.screen())
            assert not os.path.exists(session.exit_file), legend
        session.keys("Escape")
        assert session.wait_exit(timeout=20) == 0
        assert "TuneMode" not in session.registry()


def busy_redraws():
    with OstrelSession(OSTREL, SIM, sim_args=("--silent",)) as session:
        session.wait_for("Use the same port")
        session.keys("Tab", "Tab", "Tab", "Tab", "Enter")
        session.wait_for("Busy", timeout=5)
        session.keys("F2")                           # typed while busy: dropped
        session.resize(60, 24)
        session.wait_for("too small", timeout=5)     # followed at once, while still busy
        session.resize(80, 24)
        session.wait_for("Busy", timeout=5)
        close_message_box(session, "for reading and writing.")
        time.sleep(0.3)
        assert "[Configure]" in session.screen(), session.screen()


class Holder:
    """Another program that holds a port as this one does: flock and TIOCEXCL."""

    def __init__(self, path):
        self.process = subprocess.Popen(
            [sys.executable, "-c",
             "import fcntl,os,sys,termios\n"
             "fd=os.open(sys.argv[1],os.O_RDWR|os.O_NOCTTY)\n"
             "fcntl.flock(fd,fcntl.LOCK_EX|fcntl.LOCK_NB)\n"
             "fcntl.ioctl(fd,termios.TIOCEXCL)\n"
             "print('held',flush=True)\n"
             "sys.stdin.read()\n", path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "held"

    def release(self):
        self.process.stdin.close()
        self.process.wait(10)


def relink(session, target):
    link = os.path.join(session.prefix, "dosdevices", "com1")
    os.unlink(link)
    os.symlink(target, link)


def test_port(session, *expected):
    session.keys("Enter")                            # the focus stays on Test
    for text in expected:
        session.wait_for(text, timeout=10)
    screen = session.screen()
    assert "Failed to open port for reading and writing." in screen, screen
    session.keys("Enter")
    session.wait_for(expected[0], gone=True)


def failure_reasons():
    with OstrelSession(OSTREL, SIM) as session:
        session.wait_for("Use the same port")
        session.wait_for("[COM1:")
        session.keys("Tab", "Tab", "Tab")            # Scan, the list, Test
        plain = os.path.join(session.prefix, "plain.txt")
        with open(plain, "w") as out:
            out.write("not a device")
        relink(session, os.path.join(session.prefix, "nowhere"))
        test_port(session, "No such link or device:")
        relink(session, plain)
        test_port(session, "Not a serial device.")
        relink(session, session.pty)
        holder = Holder(session.pty)
        try:
            test_port(session, "In use by another program (process %d)." % holder.process.pid)
        finally:
            holder.release()
        session.keys("Enter")
        close_message_box(session, "Able to open port for reading and writing.")


def permission_denied():
    """As `nobody`, a device node the user may not open."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("skipped: needs root and setpriv to run as nobody")
        return
    nobody = pwd.getpwnam("nobody")

    def hand_over(session):
        for root, dirs, files in os.walk(session.prefix):
            for name in dirs + files + ["."]:
                os.lchown(os.path.join(root, name), nobody.pw_uid, nobody.pw_gid)
        os.chmod(session.pty, 0o666)                 # the scan at start may list it

    wrapper = "setpriv --reuid=%d --regid=%d --clear-groups" % (nobody.pw_uid, nobody.pw_gid)
    reachable = subprocess.run(wrapper.split() + ["test", "-x", OSTREL, "-a", "-x", SIM]).returncode == 0
    if not reachable:
        print("skipped: nobody cannot reach the programs in this build tree")
        return
    with OstrelSession(OSTREL, SIM, wrapper=wrapper, setup=hand_over) as session:
        mode = os.stat(session.pty).st_mode
        try:
            session.wait_for("Use the same port")
            session.wait_for("[COM1:")
            os.chmod(session.pty, 0o600)
            session.keys("Tab", "Tab", "Tab")
            test_port(session, "Permission denied:", "dialout")
        finally:
            os.chmod(session.pty, mode & 0o7777)


LONG_NAMES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "long_names.csv")
LONGEST = "Westerhever Leuchtturm an der Nordseeküste bei Sankt Peter-Ording"


def put_long_names(session):
    """The program's catalogue: a few sites with long names."""
    folder = os.path.join(session.prefix, "MyDevice")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(LONG_NAMES, os.path.join(folder, "DGPSSites.csv"))


def closed_box(screen, label):
    """(the row, the column of its "v]", the text in the box) of a list."""
    for row in rows_of(screen):
        found = re.search(label + r":\s+\[(.*?)v\]", row)
        if found:
            return row, found.end(), found.group(1)
    raise AssertionError("no %s list:\n%s" % (label, screen))


def choose(session, label, letter, shown):
    """Types the letter into the focused list until its box shows shown."""
    session.keys(letter)
    deadline = time.monotonic() + 10
    while shown not in closed_box(session.screen(), label)[2]:
        assert time.monotonic() < deadline, session.screen()
        time.sleep(0.02)


def assert_cut(screen, label, start, rest, ellipsis):
    """The closed box keeps the width of the Region box and ends in the ellipsis."""
    row, end, text = closed_box(screen, label)
    assert end == closed_box(screen, "Region")[1], screen
    assert text.rstrip().endswith(ellipsis) and text.startswith(start), (text, screen)
    assert rest not in row, screen


def assert_open_list_shows(session, names):
    """Each name whole on a row of the open list, inside its frame, on the
    screen, with nothing of the page sticking out to the right of the frame."""
    session.keys("Enter")
    screen = session.wait_for("┘", timeout=5)
    for name in names:
        row = next((r for r in rows_of(screen) if name in r), None)
        assert row is not None, (name, screen)
        right = row.index("│", row.index(name))
        assert row[:row.index(name)].endswith("│") and set(row[row.index(name) + len(name):right]) <= {" "}, row
        assert right < 80 and not row[right + 1:].strip(), (name, screen)
    session.keys("Escape")
    session.wait_for("┘", gone=True, timeout=5)


def tune_by_site(session):
    open_port(session, "for reading and writing.")
    session.keys("F2")
    session.wait_for("Tune Automatically")
    session.keys("Tab", "Tab", "Space")
    session.wait_for("(*) Tune by Site:")
    session.keys("Tab")


def long_names():
    with OstrelSession(OSTREL, SIM, setup=put_long_names) as session:
        tune_by_site(session)
        choose(session, "Region", "E", "Europe")
        session.keys("Tab")
        choose(session, "Country", "F", "Federal")
        assert_cut(session.screen(), "Country", "Federal Republic of", "Germany", "…")
        session.keys("Tab")
        choose(session, "Beacon", "S", "Sankt")
        assert_cut(session.screen(), "Beacon", "Sankt Peter-Ording", "Westerhever", "…")
        assert_open_list_shows(session, ["Sankt Peter-Ording Westerhever", LONGEST, "Helgoland"])
        session.keys("BTab", "BTab")
        choose(session, "Region", "A", "Asia")
        session.keys("Tab")
        choose(session, "Country", "R", "Republic of India")
        session.keys("Tab")
        choose(session, "Beacon", "D", "Dolphin")
        assert_cut(session.screen(), "Beacon", "Dolphin’s Nose", "Vishakhapatnam", "…")
        assert_open_list_shows(session, ["Dolphin’s Nose Vishakhapatnam", "Kanyakumari"])
        session.keys("Escape")
        assert session.wait_exit(timeout=20) == 0


def long_names_ascii():
    with OstrelSession(OSTREL, SIM, wrapper="env LANG=C LC_ALL=C", setup=put_long_names) as session:
        tune_by_site(session)
        choose(session, "Region", "E", "Europe")
        session.keys("Tab")
        choose(session, "Country", "F", "Federal")
        screen = session.screen()
        assert_cut(screen, "Country", "Federal Republic", "Germany", "...")
        assert "…" not in screen, screen


def reversed_text(session):
    """What the screen shows in reverse video (the focus), runs joined."""
    runs = [m.group(1).strip() for m in REVERSE.finditer(session.screen_with_attributes())]
    return " ".join(run for run in runs if run)


def wait_for_focus(session, expected):
    deadline = time.monotonic() + 10
    while reversed_text(session) != expected:
        assert time.monotonic() < deadline, (expected, reversed_text(session), session.screen())
        time.sleep(0.02)


def tab_ring():
    with OstrelSession(OSTREL, SIM) as session:
        open_port(session)                           # the focus stays on the port's button
        wait_for_focus(session, "[ Close Port ]")
        for keys, focus in (
                (["Tab"], "[ OK ]"), (["Tab"], "[ Cancel ]"), (["Tab"], "[Configure]"),
                (["Right"], "[Tune]"), (["Right"], "[Status]"), (["Right"], "[History]"),
                (["Right"], "[History]"), (["Left"], "[Status]"),
                (["Tab"], "[ OK ]"),                 # Status has no control to focus
                (["BTab"], "[Status]"), (["Left"], "[Tune]"),
                (["Tab"], "(*) Tune Automatically"), (["BTab"], "[Tune]"), (["BTab"], "[ Cancel ]"),
                (["BTab"], "[ OK ]"), (["BTab"], "[ Tune ]"), (["Tab"], "[ OK ]")):
            session.keys(*keys)
            wait_for_focus(session, focus)
        session.keys("Enter")                        # on OK: OK, not a page's button
        assert session.wait_exit(timeout=20) == 0
        assert '"BeaconToDevicePort"="COM1:"' in session.registry(), session.registry()


def centred():
    with OstrelSession(OSTREL, SIM) as session:
        session.wait_for("[COM1:")
        time.sleep(0.3)
        small = rows_of(session.screen())[:24]
        session.resize(120, 40)
        deadline = time.monotonic() + 10
        while True:
            big = rows_of(session.screen())
            moved = [row[20:].rstrip() for row in big[8:32]]
            if moved == [row.rstrip() for row in small]:
                break
            assert time.monotonic() < deadline, "\n".join(big)
            time.sleep(0.05)
        assert not any(row.strip() for row in big[:8] + big[32:]), "\n".join(big)
        assert not any(row[:20].strip() for row in big), "\n".join(big)


def scan_finds_nothing():
    # No device that could be linked as a port while the scan runs.
    no_devices = tempfile.mkdtemp(prefix="ostrel-no-devices-")
    try:
        with OstrelSession(OSTREL, SIM, env={"OSTREL_SERIAL_BY_ID_DIR": no_devices}) as session:
            session.wait_for("[COM1:")
            session.stop_sim()                       # unplugged: its link goes
            session.keys("Tab", "Enter")             # Scan for Available Ports
            screen = session.wait_for("No serial port was found.", timeout=20)
            first = next(row for row in rows_of(screen) if "No serial port" in row)
            left, right = first.index("│ No serial port"), first.rindex("│")
            box = " ".join(" ".join(row[left + 1:right].split()) for row in rows_of(screen))
            assert ("No serial port was found. Plug the receiver in, check that you may open it (the dialout "
                    "group), and scan again.") in box, screen
            close_message_box(session, "No serial port was found.")
            session.keys("Escape")
            assert session.wait_exit(timeout=20) == 0
    finally:
        shutil.rmtree(no_devices, ignore_errors=True)


if __name__ == "__main__":
    OSTREL, SIM, scenario = sys.argv[1:4]
    {"country_list": country_list_on_last_country, "configure_frames": configure_frames,
     "ascii_frames": ascii_frames, "split_arrow": split_arrow, "busy_redraws": busy_redraws,
     "failure_reasons": failure_reasons, "permission_denied": permission_denied, "long_names": long_names,
     "long_names_ascii": long_names_ascii, "tab_ring": tab_ring, "centred": centred,
     "scan_finds_nothing": scan_finds_nothing}[scenario]()
    print("1 passed, 0 failed")
