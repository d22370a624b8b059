"""Numbers and texts under a locale that writes 312,5: what goes to the
receiver, status.json and ostrel-ctl's command line keep the "C" form, while
what the user reads follows the locale; control characters in ostrel-ctl's
text output are shown as \\xHH.

    locale_test.py OSTREL_CTL OSTREL_SIM OSTREL SCENARIO

The locale is made by localedef --no-archive into a temporary LOCPATH; the
machine's own locales are left as they are. Without localedef the scenario
is skipped with the reason (exit 77).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tui"))
sys.path.insert(0, HERE)
import ctl_test  # noqa: E402
from ctl_test import Peer, Scratch, expect, json_lines, wait_until  # noqa: E402
from tui_session import OstrelSession, open_port  # noqa: E402

SKIPPED = 77
LOCALE = "de_DE.UTF-8"

SITE_FILE = ("Europe,Kingdom of Norway,Troms\u00f8,200,312500,801,0\n"
             "Europe,Kingdom of Norway,Evil\x1b]0;owned\x07,100,298500,802,0\n")

# Tune by frequency, 312.5 kHz (hundredths) at 200 bps.
REGISTRY = """Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]
"TuneMode"=dword:00000001
"Frequency"=dword:00007a12
"MSK"=dword:000000c8
"""


def make_locale(root):
    """The LOCPATH folder holding the locale, or None and the reason."""
    if not shutil.which("localedef"):
        return None, "localedef is not installed"
    folder = os.path.join(root, "locales")
    os.makedirs(folder)
    # Some distributions' sources make localedef warn (exit 1) yet write the locale.
    made = subprocess.run(["localedef", "--no-archive", "-i", "de_DE", "-f", "UTF-8", os.path.join(folder, LOCALE)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not os.path.exists(os.path.join(folder, LOCALE, "LC_NUMERIC")):
        return None, "localedef could not make %s: %s" % (LOCALE, made.stdout.strip())
    return folder, None


def german(env, locales):
    env = dict(env, LOCPATH=locales, LANG=LOCALE)
    env.pop("LC_ALL", None)
    env["LC_ALL"] = LOCALE
    return env


def ctl_commands(locales):
    with Scratch() as scratch:
        scratch.make_prefix()
        with open(os.path.join(scratch.prefix, "MyDevice", "DGPSSites.csv"), "w", encoding="utf-8") as out:
            out.write(SITE_FILE)
        scratch.env = german(scratch.env, locales)
        # Numbers on the command line as scripts write them.
        near = json.loads(expect(scratch.ctl("sites", "--near", "53.55,9.99", "--json"), 0).stdout)
        assert near[0]["frequency_khz"] in (312.5, 298.5), near
        # Control characters in names are shown, not sent to the terminal.
        table = expect(scratch.ctl("sites"), 0).stdout
        assert "\x1b" not in table and "\x07" not in table and "Evil\\x1B]0;owned\\x07" in table, table
        assert "Troms\u00f8" in table, table

        peer = Peer()
        tune = subprocess.Popen([ctl_test.CTL, "--port", peer.path, "tune", "frequency", "312.5", "200"],
                                env=scratch.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        peer.read_until(b"$GPMSK,312.5,M,200,M,")
        peer.send("PCSI,ACK")
        out, err = tune.communicate(timeout=30)
        assert tune.returncode == 0, err
        os.close(peer.master)


def program(locales):
    root = tempfile.mkdtemp(prefix="ostrel-locale-")
    try:
        site_file = os.path.join(root, "sites.csv")
        with open(site_file, "w", encoding="utf-8") as out:
            out.write(SITE_FILE)

        def setup(session):
            os.makedirs(os.path.join(session.prefix, "MyDevice"), exist_ok=True)
            shutil.copy(site_file, os.path.join(session.prefix, "MyDevice", "DGPSSites.csv"))
            with open(os.path.join(session.prefix, "registry.reg"), "w", encoding="utf-8") as out:
                out.write(REGISTRY)

        env = german({}, locales)
        env.pop("XDG_RUNTIME_DIR", None)
        os.environ.pop("XDG_RUNTIME_DIR", None)
        with OstrelSession(ctl_test.OSTREL, ctl_test.SIM, sim_args=("--search-seconds", "2", "--sites", site_file),
                           env=env, setup=setup) as session:
            open_port(session)
            session.keys("F3")
            session.wait_for("Receiver Health")
            ctl_env = dict(session.env)

            def ctl(*args):
                return subprocess.run([ctl_test.CTL, *args], env=ctl_env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, timeout=60)

            def locked():
                result = ctl("status", "--json")
                return result.returncode == 0 and json_lines(result.stdout)[0]["locked"]

            wait_until(locked, 30, "a locked reading in status.json")
            reading = json_lines(expect(ctl("status", "--json"), 0).stdout)[0]
            assert reading["frequency_khz"] == 312.5 and reading["bit_rate"] == 200, reading
            # What the user reads follows the locale.
            text = expect(ctl("status"), 0).stdout
            assert " 312,5 kHz 200 bps " in text, text
            session.wait_for("312,5 kHz")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    ctl_test.CTL, ctl_test.SIM, ctl_test.OSTREL, scenario = sys.argv[1:5]
    root = tempfile.mkdtemp(prefix="ostrel-locales-")
    try:
        locales, reason = make_locale(root)
        if not locales:
            print("skipped: " + reason)
            sys.exit(SKIPPED)
        {"ctl_commands": ctl_commands, "program": program}[scenario](locales)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("passed")
