"""ostrel-ctl status --follow across a replug: a receiver that stays powered
behind a USB serial adapter which is unplugged (its by-id link removed, its
terminal hung up) and plugged back in (a new terminal under the same by-id
name). The follow says when the receiver went and came back, asks again for
what it asks at its start, and its readings go on, none twice; a receiver
back but silent is reported as stopped after --timeout; with --timeout the
time away ends it. Beside a running `ostrel --open` (in tmux),
the follow of what it publishes goes on across the program's own replug.

    ctl_replug_test.py OSTREL_CTL OSTREL OSTREL_SIM SCENARIO
"""

import json
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

BY_ID = "usb-Korvex_DGPS_Beacon_A1B2-if00-port0"
BOUND = 20  # seconds: generous, for a loaded machine


def framed(body):
    value = 0
    for byte in body.encode():
        value ^= byte
    return ("$%s*%02X\r\n" % (body, value)).encode()


class Receiver:
    """Reports every 0.2 s, each report's strength one more than the last, on
    whatever terminal its adapter has now; records what it is sent."""

    def __init__(self, link):
        self.link = link
        self.lock = threading.Lock()
        self.master = None
        self.spare = pty.openpty()
        self.received = b""
        self.strength = 10
        self.sent = []
        self.stopping = False
        self.silent = False
        self.plug()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def plug(self):
        master, slave = self.spare
        self.spare = None
        path = os.ttyname(slave)
        os.close(slave)
        with self.lock:
            self.master, self.path, self.received = master, path, b""
        os.symlink(path, self.link)

    def unplug(self):
        os.unlink(self.link)
        # Taken while the old terminal is open, so the new one has another number.
        self.spare = pty.openpty()
        with self.lock:
            os.close(self.master)
            self.master = None

    def serve(self):
        while not self.stopping:
            time.sleep(0.2)
            with self.lock:
                if self.master is None:
                    continue
                try:
                    while select.select([self.master], [], [], 0)[0]:
                        self.received += os.read(self.master, 4096)
                except OSError:
                    pass  # nobody has the line open yet
                if b"$GPMSK" in self.received:
                    self.received = self.received.replace(b"$GPMSK", b"$gpmsk")
                    os.write(self.master, framed("PCSI,ACK"))
                if self.silent:
                    continue
                self.strength = self.strength + 1 if self.strength < 99 else 10
                os.write(self.master, framed("CRMSS,%d,20,313.0,100" % self.strength))

    def got(self, command):
        with self.lock:
            return command in self.received

    def stop(self):
        self.stopping = True
        self.thread.join()


class Follow:
    """ostrel-ctl status --follow --json, its output read as it comes."""

    def __init__(self, ctl, env, *extra):
        self.process = subprocess.Popen([ctl, "status", "--follow", "--json", *extra], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.readings, self.errors = [], []
        self.readers = [threading.Thread(target=self.collect, args=(self.process.stdout, self.readings)),
                        threading.Thread(target=self.collect, args=(self.process.stderr, self.errors))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def collect(stream, lines):
        for line in stream:
            lines.append(line.rstrip("\n"))

    def strengths(self):
        return [json.loads(line)["strength"] for line in list(self.readings)]

    def finish(self, timeout=BOUND):
        self.process.wait(timeout=timeout)
        for reader in self.readers:
            reader.join()
        return self.process.returncode


def wait_until(condition, what, timeout=BOUND):
    """what: the failure's text, or a function that gives it."""
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, what() if callable(what) else what
        time.sleep(0.02)


def follow_across_replug(ctl, env, receiver):
    follow = Follow(ctl, env)
    wait_until(lambda: len(follow.readings) >= 3, "no readings before the unplug: %r" % follow.errors)
    receiver.unplug()
    wait_until(lambda: "ostrel-ctl: COM1: the receiver went away; waiting for it" in follow.errors,
               "the follow did not say the receiver went away: %r" % follow.errors)
    before = follow.strengths()
    receiver.plug()
    wait_until(lambda: "ostrel-ctl: COM1: the receiver is back" in follow.errors,
               "the follow did not say the receiver is back: %r" % follow.errors)
    wait_until(lambda: receiver.got(b"$PCSI,1\r\n"), "the full status was not asked for again")
    wait_until(lambda: len(follow.readings) >= len(before) + 3, "no readings after the return")
    follow.process.send_signal(signal.SIGINT)
    assert follow.finish() == 0, follow.errors
    strengths = follow.strengths()
    assert len(strengths) == len(set(strengths)), "a reading printed twice: %r" % strengths
    assert strengths[:len(before)] == before and strengths[-1] > before[-1], strengths
    assert follow.errors == ["ostrel-ctl: COM1: the receiver went away; waiting for it",
                             "ostrel-ctl: COM1: the receiver is back"], follow.errors


def timeout_while_away(ctl, env, receiver):
    follow = Follow(ctl, env, "--timeout", "2")
    wait_until(lambda: len(follow.readings) >= 2, "no readings before the unplug: %r" % follow.errors)
    receiver.unplug()
    unplugged = time.monotonic()
    assert follow.finish() == 1, follow.errors
    took = time.monotonic() - unplugged
    assert 1.5 < took < 2 + BOUND, took
    assert follow.errors == ["ostrel-ctl: COM1: the receiver went away; waiting for it",
                             "ostrel-ctl: COM1: the receiver did not come back within 2 s"], follow.errors


def published_across_program_replug(ctl, env, receiver, ostrel, sim):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tui"))
    from tui_session import OstrelSession

    def setup(session):
        # The receiver is the one behind the by-id name, which the program links as COM1: at start.
        session.stop_sim()

    with OstrelSession(ostrel + " --open", sim, env={"OSTREL_PREFIX": env["OSTREL_PREFIX"],
                                                    "OSTREL_SERIAL_BY_ID_DIR": env["OSTREL_SERIAL_BY_ID_DIR"]},
                       setup=setup) as session:
        # Started with --open: the port is open and the receiver tuned, no message box.
        session.wait_for("Close Port", timeout=BOUND)
        session.keys("F3")
        session.wait_for("Receiver Health")
        ctl_env = dict(session.env, LC_ALL="C.UTF-8")
        wait_until(lambda: subprocess.run([ctl, "status"], env=ctl_env, capture_output=True).returncode == 0,
                   "the program publishes no status")
        follow = Follow(ctl, ctl_env)
        wait_until(lambda: len(follow.readings) >= 2,
                   lambda: "nothing published: %r\n%s\n%s" % (follow.errors, session.screen(), session.debug_log()))
        assert all(json.loads(line)["source"] == "ostrel" for line in follow.readings), follow.readings
        receiver.unplug()
        wait_until(lambda: "ostrel-ctl: COM1: the receiver went away; waiting for it" in follow.errors,
                   "the follow did not say the receiver went away: %r" % follow.errors)
        before = len(follow.readings)
        receiver.plug()
        wait_until(lambda: "ostrel-ctl: COM1: the receiver is back" in follow.errors,
                   "the follow did not say the receiver is back: %r" % follow.errors)
        wait_until(lambda: len(follow.readings) >= before + 2, "nothing published after the return")
        follow.process.send_signal(signal.SIGINT)
        assert follow.finish() == 0, follow.errors
        strengths = follow.strengths()
        assert len(strengths) == len(set(strengths)), "a reading printed twice: %r" % strengths
        session.keys("F1")
        session.wait_for("Close Port")
        log = session.debug_log()
        for line in ("opening the saved port at start", "COM1: the receiver went away; waiting for it to come back",
                     "COM1: the receiver is back; reopening its port"):
            assert line in log, (line, log)


def silent_after_return(ctl, env, receiver):
    follow = Follow(ctl, env, "--timeout", "3")
    wait_until(lambda: len(follow.readings) >= 2, "no readings before the unplug: %r" % follow.errors)
    receiver.unplug()
    wait_until(lambda: len(follow.errors) == 1, "the follow did not say the receiver went away")
    receiver.silent = True
    receiver.plug()
    assert follow.finish() == 1, follow.errors
    assert follow.errors[:2] == ["ostrel-ctl: COM1: the receiver went away; waiting for it",
                                 "ostrel-ctl: COM1: the receiver is back"], follow.errors
    assert len(follow.errors) == 3 and "the receiver stopped reporting (no status for 3 s" in follow.errors[2], \
        follow.errors


SCENARIOS = {"follow_across_replug": follow_across_replug, "timeout_while_away": timeout_while_away,
             "silent_after_return": silent_after_return,
             "published_across_program_replug": published_across_program_replug}


def main(ctl, ostrel, sim, scenario):
    root = tempfile.mkdtemp(prefix="ostrel-replug-")
    receiver = None
    try:
        prefix = os.path.join(root, "prefix")
        by_id = os.path.join(root, "serial-by-id")
        os.makedirs(os.path.join(prefix, "dosdevices"))
        os.makedirs(by_id)
        link = os.path.join(by_id, BY_ID)
        os.symlink(link, os.path.join(prefix, "dosdevices", "com1"))
        env = dict(os.environ, OSTREL_PREFIX=prefix, OSTREL_SERIAL_BY_ID_DIR=by_id, LC_ALL="C.UTF-8")
        env.pop("XDG_RUNTIME_DIR", None)
        receiver = Receiver(link)
        if scenario == "published_across_program_replug":
            SCENARIOS[scenario](ctl, env, receiver, ostrel, sim)
        else:
            SCENARIOS[scenario](ctl, env, receiver)
    finally:
        if receiver:
            receiver.stop()
        shutil.rmtree(root, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main(*sys.argv[1:5])
