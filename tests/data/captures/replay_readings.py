"""What ostrel-ctl status --json --follow reads from a capture that
ostrel-sim --replay plays back: the regression captures' test and the
script that makes them share it.

    from replay_readings import CAPTURES, replay
"""

import json
import os
import shutil
import signal
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SITES = os.path.join(HERE, "sites.csv")
# Played at the recorded speed, so a loaded machine has a second for each
# report; a silence this long (longer than any within a capture) ends them.
SPEED = "1"
TIMEOUT = "6"

# name: the simulator's fault options, how long the capture runs, and how
# status ends on its replay (exit status, what standard error says).
CAPTURES = {
    "noise": (["--noise-after", "4", "--noise-seconds", "3"], 10, (1, "stopped reporting")),
    "burst": (["--burst-after", "4"], 8, (1, "stopped reporting")),
    "silence": (["--silent-after", "5"], 9, (1, "stopped reporting")),
    "hangup": (["--disconnect-after", "6"], 10, (1, "the receiver went away")),
    "checksums": (["--wrong-checksums"], 6, (1, "stopped reporting")),
    "switch": (["--switch-to", "763", "--switch-after", "3"], 9, (1, "stopped reporting")),
    "fade": (["--fade-after", "4", "--fade-seconds", "3"], 10, (1, "stopped reporting")),
}


class Prefix:
    """A throwaway prefix whose catalogue is sites.csv."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="ostrel-capture-")
        prefix = os.path.join(self.root, "prefix")
        for folder in ("MyDevice", "Windows", "dosdevices"):
            os.makedirs(os.path.join(prefix, folder))
        os.chmod(prefix, 0o700)
        shutil.copy(SITES, os.path.join(prefix, "MyDevice", "DGPSSites.csv"))
        self.env = dict(os.environ, OSTREL_PREFIX=prefix, LC_ALL="C.UTF-8")
        self.env.pop("XDG_RUNTIME_DIR", None)
        self.sim = None

    def start_sim(self, sim, *args):
        self.sim = subprocess.Popen([sim, "--port", "COM1:", *args], env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
        assert self.sim.stdout.readline().strip(), "ostrel-sim did not start: " + self.sim.stderr.read()

    def close(self):
        if self.sim and self.sim.poll() is None:
            self.sim.send_signal(signal.SIGTERM)
            try:
                self.sim.wait(5)
            except subprocess.TimeoutExpired:
                self.sim.kill()
                self.sim.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def without_time(reading):
    return {key: value for key, value in reading.items() if key != "time"}


def replay(ctl, sim, capture):
    """The readings (without their times), exit status and standard error of
    status --json --follow on the capture played back."""
    with Prefix() as prefix:
        prefix.start_sim(sim, "--replay", capture, "--speed", SPEED)
        status = subprocess.run([ctl, "status", "--json", "--follow", "--timeout", TIMEOUT], env=prefix.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        readings = [without_time(json.loads(line)) for line in status.stdout.splitlines()]
        return readings, status.returncode, status.stderr
