"""ostrel-ctl status ends on time: at its --timeout against a receiver that
never reports, and at once on SIGINT or SIGTERM, the full status withdrawn.
The bounds are generous (a loaded machine); tests/bench/ctl_timeout_bench.py
gives the figures.

    ctl_deadline_test.py OSTREL_CTL
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 0.5
TIMEOUT_BOUND = 0.6  # over the time asked; the reply waits overshot by up to 2 s
SIGNAL_BOUND = 1.0
F_SETPIPE_SZ = 1031


class Line:
    def __init__(self):
        self.master, slave = pty.openpty()
        self.path = os.ttyname(slave)
        os.close(slave)
        self.received = b""

    def send(self, body):
        value = 0
        for byte in body.encode():
            value ^= byte
        os.write(self.master, ("$%s*%02X\r\n" % (body, value)).encode())

    def read_until(self, wanted, timeout=10):
        deadline = time.monotonic() + timeout
        while wanted not in self.received:
            assert time.monotonic() < deadline, "%r not sent; got %r" % (wanted, self.received)
            try:
                if select.select([self.master], [], [], 0.1)[0]:
                    self.received += os.read(self.master, 4096)
            except OSError:  # EIO while nobody has the line open
                time.sleep(0.02)


def main(ctl):
    root = tempfile.mkdtemp(prefix="ostrel-ctl-")
    try:
        run(ctl, dict(os.environ, OSTREL_PREFIX=os.path.join(root, "prefix"), LC_ALL="C.UTF-8"))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("passed")


def run(ctl, env):
    line = Line()
    for _ in range(3):
        # Timed from its first command, so a slow start (a sanitizer build on a
        # loaded machine) does not count: the timeout runs from the command's
        # start, and the command goes out just after it.
        line.received = b""
        status = subprocess.Popen([ctl, "--port", line.path, "status", "--timeout", str(TIMEOUT)], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line.read_until(b"$PCSI,1\r\n")
        started = time.monotonic()
        stdout, stderr = status.communicate(timeout=30)
        took = time.monotonic() - started
        assert status.returncode == 1 and "not reporting" in stderr, (status.returncode, stdout, stderr)
        assert took < TIMEOUT + TIMEOUT_BOUND, "--timeout %s took %.2f s after its first command" % (TIMEOUT, took)

    for number in (signal.SIGINT, signal.SIGTERM) * 3:
        line.received = b""
        follow = subprocess.Popen([ctl, "--port", line.path, "status", "--follow", "--timeout", "60"], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line.read_until(b"$PCSI,1\r\n")
        time.sleep(0.3)  # well inside the wait for a report
        sent = time.monotonic()
        follow.send_signal(number)
        # Timed to the withdrawal on the line, its answer to the signal: the
        # exit after it can be slow in a sanitizer build on a loaded machine.
        line.read_until(b"$PCSI,1,0\r\n")
        took = time.monotonic() - sent
        follow.wait(30)
        assert took < SIGNAL_BOUND, "%s answered after %.2f s" % (signal.Signals(number).name, took)

    # Output that nobody reads: a full pipe does not keep SIGTERM out.
    line.received = b""
    reader, writer = os.pipe()
    fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
    os.write(writer, b"\n" * 4096)
    follow = subprocess.Popen([ctl, "--port", line.path, "status", "--follow", "--json"], env=env, stdout=writer,
                              stderr=subprocess.PIPE, text=True)
    os.close(writer)
    line.read_until(b"$PCSI,1\r\n")
    for _ in range(20):  # a second of reports, each one printed into the full pipe
        line.send("CRMSS,45,18,313.0,100")
        time.sleep(0.05)
    assert follow.poll() is None, follow.stderr.read()
    sent = time.monotonic()
    follow.send_signal(signal.SIGTERM)
    try:
        line.read_until(b"$PCSI,1,0\r\n")
        took = time.monotonic() - sent
        follow.wait(10)
    except (AssertionError, subprocess.TimeoutExpired):
        follow.kill()
        follow.wait()
        raise AssertionError("SIGTERM did not end it while its output was full")
    finally:
        os.close(reader)
    assert took < SIGNAL_BOUND, "SIGTERM with full output answered after %.2f s" % took


if __name__ == "__main__":
    main(sys.argv[1])
