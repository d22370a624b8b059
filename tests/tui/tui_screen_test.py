"""What the terminal program shows at 80x24 in tmux, read off the screen:
pop-up lists inside the page, every frame edge, ASCII frames without a UTF-8
locale, split escape sequences, the screen kept alive while busy, and why a
port did not open.

    tui_screen_test.py OSTREL OSTREL_SIM SCENARIO
"""

import fcntl
import os
import pwd
import re
import shutil
import subprocess
import sys
import termios
import time

from tui_session import OstrelSession, close_message_box, open_port

OK_ROW = "[ OK ]  [ Cancel ]"
KEY_HELP = "Tab move  Space/Enter press  F1 F2 F3 pages  F10 OK  Esc Cancel"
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


if __name__ == "__main__":
    OSTREL, SIM, scenario = sys.argv[1:4]
    {"country_list": country_list_on_last_country, "configure_frames": configure_frames,
     "ascii_frames": ascii_frames, "split_arrow": split_arrow, "busy_redraws": busy_redraws,
     "failure_reasons": failure_reasons, "permission_denied": permission_denied}[scenario]()
    print("1 passed, 0 failed")
