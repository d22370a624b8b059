"""ostrel-ctl status ends on time: at its --timeout against a receiver that
never reports, and at once on SIGINT or SIGTERM, the full status withdrawn.
The bounds are generous (a loaded machine); tests/bench/ctl_timeout_bench.py
gives the figures.

    ctl_deadline_test.py OSTREL_CTL
"""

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


class Line:
    def __init__(self):
        self.master, slave = pty.openpty()
        self.path = os.ttyname(slave)
        os.close(slave)
        self.received = b""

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
        started = time.monotonic()
        result = subprocess.run([ctl, "--port", line.path, "status", "--timeout", str(TIMEOUT)], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
        took = time.monotonic() - started
        assert result.returncode == 1 and "not reporting" in result.stderr, result
        assert TIMEOUT <= took < TIMEOUT + TIMEOUT_BOUND, "--timeout %s took %.2f s" % (TIMEOUT, took)

    for number in (signal.SIGINT, signal.SIGTERM) * 3:
        line.received = b""
        follow = subprocess.Popen([ctl, "--port", line.path, "status", "--follow", "--timeout", "60"], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line.read_until(b"$PCSI,1\r\n")
        time.sleep(0.3)  # well inside the wait for a report
        sent = time.monotonic()
        follow.send_signal(number)
        follow.wait(30)
        took = time.monotonic() - sent
        line.read_until(b"$PCSI,1,0\r\n")
        assert took < SIGNAL_BOUND, "%s ended it after %.2f s" % (signal.Signals(number).name, took)


if __name__ == "__main__":
    main(sys.argv[1])
