"""ostrel-gui's command line and its ends, run as a program: --help,
--version and bad options as every program answers them; without a display
one line and status 1; a second start on the same prefix says Ostrel is
already running and ends with 0; SIGTERM, SIGINT and SIGHUP end it as Cancel
does (status 0, nothing saved), with a message box up too.

    gui_command_line_test.py VERSION OSTREL_GUI
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tui"))
from command_line_test import FAILURES, check, command_lines, run  # noqa: E402


def wait_for(condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return False


def text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()
    except OSError:
        return ""


def no_display(gui):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    with tempfile.TemporaryDirectory(prefix="ostrel-gui-cli-") as prefix:
        done = run(gui, env=dict(env, OSTREL_PREFIX=prefix))
        lines = done.stderr.splitlines()
        check("no display", done.returncode == 1 and len(lines) == 1 and "no display" in lines[0], repr(done))
        check("no display, no prefix touched", not os.listdir(prefix), repr(os.listdir(prefix)))


def started_program(gui, prefix, extra_env=None):
    """ostrel-gui on Qt's offscreen platform, once its sheet is about to show."""
    log = os.path.join(prefix, "debug.log")
    env = dict(os.environ, OSTREL_PREFIX=prefix, OSTREL_DEBUG_LOG=log, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=prefix, **(extra_env or {}))
    process = subprocess.Popen([gui], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    # The catalogue read (or its message box up): the window's loop runs.
    check("started", wait_for(lambda: "LoadBeaconListFile" in text(log)), text(log))
    time.sleep(0.5)
    return process, env


def second_start(gui):
    with tempfile.TemporaryDirectory(prefix="ostrel-gui-cli-") as prefix:
        first, env = started_program(gui, prefix)
        done = run(gui, env=env)
        check("second start", done.returncode == 0 and "already running" in done.stderr, repr(done))
        first.send_signal(signal.SIGTERM)
        first.communicate(timeout=30)


def stop_signals(gui):
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        for with_box in (False, True):
            legend = "%s%s" % (signal.Signals(number).name, " over a message box" if with_box else "")
            with tempfile.TemporaryDirectory(prefix="ostrel-gui-cli-") as prefix:
                if with_box:
                    # The site file a folder: the start shows a message box and waits.
                    os.makedirs(os.path.join(prefix, "Windows", "DGPSSites.csv"))
                program, _ = started_program(gui, prefix)
                program.send_signal(number)
                try:
                    _, err = program.communicate(timeout=30)
                except subprocess.TimeoutExpired:
                    program.kill()
                    _, err = program.communicate()
                check(legend + " ends as Cancel", program.returncode == 0, repr((program.returncode, err)))
                check(legend + " saves nothing", "TuneMode" not in text(os.path.join(prefix, "registry.reg")))


if __name__ == "__main__":
    version, gui = sys.argv[1:3]
    command_lines(version, gui)
    no_display(gui)
    second_start(gui)
    stop_signals(gui)
    for failure in FAILURES:
        print("FAILED", failure)
    print("%d failed" % len(FAILURES))
    sys.exit(1 if FAILURES else 0)
