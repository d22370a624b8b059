"""ostrel-ctl and the published status in folders it must not trust, or
cannot read safely: another user's runtime folder, a FIFO in place of
status.json, a run folder on a full filesystem.

    ctl_run_folder_test.py OSTREL_CTL OSTREL_SIM SCENARIO

Another user is `nobody` through setpriv (exit 77, skipped, where that is not
allowed); a full filesystem is a tmpfs in a mount namespace of its own.
"""

import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ctl_test  # noqa: E402
from ctl_test import GUI_STAND_IN, Scratch, expect  # noqa: E402

SKIPPED = 77
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIPPED)


def as_nobody(*command, check=True):
    return subprocess.run([*NOBODY, *command], check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def need_nobody():
    try:
        result = as_nobody("true", check=False)
    except FileNotFoundError:
        skip("setpriv is not installed")
    if result.returncode != 0:
        skip("cannot act as nobody: " + result.stderr.strip())


def run_folder_name(prefix):
    """The folder under $XDG_RUNTIME_DIR/ostrel that a prefix publishes in."""
    path = os.path.realpath(prefix)
    stem = "".join(c if c.isascii() and (c.isalnum() or c in "-_") else "_" for c in os.path.basename(path))[:32]
    value = 14695981039346656037
    for byte in path.encode():
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return (stem or "prefix") + "-%016x" % value


def status_text(**changes):
    reading = {"time": time.strftime("%Y-%m-%dT%H:%M:%S.000+00:00", time.gmtime()), "locked": False,
               "strength": 40, "snr": 5, "frequency_khz": 298.5, "bit_rate": 100, "station_id": None,
               "station": None, "port": "COM1:", "source": "ostrel"}
    reading.update(changes)
    return json.dumps(reading) + "\n"


def write_private(folder, text):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.chmod(folder, 0o700)
    with open(os.path.join(folder, "status.json"), "w", encoding="utf-8") as out:
        out.write(text)


class Held:
    """ostrel-sim as COM1:, held by a process named as the desktop frontend,
    so ostrel-ctl status reads the published status."""

    def __init__(self, scratch):
        scratch.make_prefix()
        self.pty = scratch.sim("--port", "COM1:")
        self.holder = subprocess.Popen([sys.executable, "-c", GUI_STAND_IN, self.pty], stdout=subprocess.PIPE, text=True)
        assert self.holder.stdout.readline().strip() == "holding"

    def close(self):
        self.holder.kill()
        self.holder.wait()


def foreign_runtime_folder():
    need_nobody()
    xdg = tempfile.mkdtemp(prefix="ostrel-shared-xdg-")
    os.chmod(xdg, 0o777)  # anyone may plant folders here
    try:
        with Scratch() as scratch:
            held = Held(scratch)
            try:
                scratch.env["XDG_RUNTIME_DIR"] = xdg
                planted = os.path.join(xdg, "ostrel", run_folder_name(scratch.prefix))
                forged = status_text(locked=True, strength=99, snr=99, station_id=666, station="\x1b[2J Forged")
                as_nobody("sh", "-c", 'umask 077 && mkdir -p "$1" && printf %s "$2" > "$1/status.json"', "sh",
                          planted, forged)
                refused = expect(scratch.ctl("status", "--json"), 1)
                assert "666" not in refused.stdout and "\x1b" not in refused.stdout + refused.stderr, refused
                why = [line for line in refused.stderr.splitlines() if "not reading status from" in line]
                assert len(why) == 1 and "belongs to user" in why[0], refused.stderr

                # The prefix's own folder is read instead, and the same line says why.
                write_private(os.path.join(scratch.prefix, "run"), status_text(snr=23))
                read = expect(scratch.ctl("status", "--json"), 0)
                assert json.loads(read.stdout)["snr"] == 23, read.stdout
                assert read.stderr.count("\n") == 1 and "belongs to user" in read.stderr, read.stderr

                # A FIFO nobody planted there is never opened either.
                as_nobody("sh", "-c", 'rm -f "$1/status.json" && mkfifo "$1/status.json"', "sh", planted)
                expect(scratch.ctl("status", "--json", timeout=20), 0)
            finally:
                held.close()
    finally:
        subprocess.run(["rm", "-rf", xdg])


def fifo_during_follow():
    """A FIFO renamed over status.json while status --follow waits for the next."""
    need_nobody()
    with Scratch() as scratch:
        held = Held(scratch)
        try:
            # ostrel-ctl runs as nobody on a prefix of nobody's.
            os.chmod(scratch.root, 0o755)
            os.chmod(held.pty, 0o666)
            run = os.path.join(scratch.prefix, "run")
            write_private(run, status_text())
            shutil.chown(scratch.root, "nobody", "nogroup")
            for base, folders, files in os.walk(scratch.prefix):
                for name in [base] + [os.path.join(base, entry) for entry in folders + files]:
                    os.lchown(name, 65534, 65534)
            follow = subprocess.Popen([*NOBODY, ctl_test.CTL, "status", "--follow", "--json", "--timeout", "30"],
                                      env=scratch.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            first = follow.stdout.readline()
            assert json.loads(first)["snr"] == 5, first
            fifo = os.path.join(run, ".fifo")
            as_nobody("mkfifo", fifo)
            os.rename(fifo, os.path.join(run, "status.json"))
            try:
                out, err = follow.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                follow.kill()
                follow.wait()
                raise AssertionError("status --follow hung on the FIFO")
            assert follow.returncode == 1 and "status.json is not a regular file" in err, (follow.returncode, err)
        finally:
            held.close()


def full_filesystem():
    """The program cannot write its status on a full run folder: said so, not blamed on its Status page."""
    with Scratch() as scratch:
        held = Held(scratch)
        try:
            xdg = os.path.join(scratch.root, "xdg")
            os.makedirs(xdg)
            folder = os.path.join(xdg, "ostrel", run_folder_name(scratch.prefix))
            script = ('mount -t tmpfs -o size=64k,mode=0700 tmpfs "$1" || exit 77; mkdir -m 700 "$1/ostrel" "$2" && '
                      'dd if=/dev/zero of="$1/fill" bs=4k 2>/dev/null; shift 2; exec "$@"')
            env = dict(scratch.env, XDG_RUNTIME_DIR=xdg)
            result = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", xdg, folder,
                                     ctl_test.CTL, "status"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, timeout=60)
            if result.returncode == SKIPPED or "unshare failed" in result.stderr:
                skip("no mount namespace here: " + result.stderr.strip())
            expect(result, 1, "the filesystem of " + folder + " is full")
            assert "Status page" not in result.stderr, result.stderr
        finally:
            held.close()


if __name__ == "__main__":
    ctl_test.CTL, ctl_test.SIM, scenario = sys.argv[1:4]
    {
        "foreign_runtime_folder": foreign_runtime_folder,
        "fifo_during_follow": fifo_during_follow,
        "full_filesystem": full_filesystem,
    }[scenario]()
    print("passed")
