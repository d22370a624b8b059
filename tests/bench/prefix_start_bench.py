"""Measures the terminal program's start with what registry.reg may be:
  - startup: from launch to the drawn sheet, on a terminal of its own, for a
    fresh prefix, a 1 MB registry.reg of 10,000 keys, and things that are no
    registry at all (a link to /dev/zero, a FIFO, a file of 100 MB), which
    are set aside at once;
  - OK: from F10 to the settings saved in registry.reg (1 MB, 10,000 keys),
    and on to the program's end (that includes stopping its threads).

    python3 tests/bench/prefix_start_bench.py build/default/tui/ostrel

Each figure is the median of five runs, each in a new prefix."""

import os
import pty
import select
import statistics
import sys
import tempfile
import time

F10 = b"\x1b[21~"
SETTINGS_KEY = "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]"


def large_registry():
    parts = ["Windows Registry Editor Version 5.00\n"]
    for i in range(10000):
        parts.append('\n[HKEY_LOCAL_MACHINE\\Software\\Vendor %d\\Product %d]\n'
                     '"Path"="C:\\\\Program Files\\\\Product %d"\n"Count"=dword:%08x\n' % (i % 50, i, i, i))
    parts.append("\n%s\n\"TuneMode\"=dword:00000002\n" % SETTINGS_KEY)
    return "".join(parts)


def hundred_megabytes(path):
    line = '"Value%07d"=dword:00000001\n'
    with open(path, "w") as out:
        out.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Big]\n")
        written, i = 0, 0
        while written < 100 << 20:
            text = line % i
            out.write(text)
            written += len(text)
            i += 1


CASES = [
    ("fresh prefix", lambda path: None),
    ("1 MB, 10,000 keys", lambda path: open(path, "w").write(large_registry())),
    ("link to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
    ("FIFO", lambda path: os.mkfifo(path)),
    ("100 MB file", hundred_megabytes),
]


class Program:
    def __init__(self, program, prefix):
        self.started = time.monotonic()
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.environ.update({"OSTREL_PREFIX": prefix, "TERM": "xterm", "LINES": "24", "COLUMNS": "80"})
            os.environ.pop("OSTREL_DEBUG_LOG", None)
            os.execv(program, [program])
        self.output = b""

    def wait_for(self, text, timeout=20.0):
        deadline = time.monotonic() + timeout
        while text not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no %r on the screen" % text)
            if select.select([self.master], [], [], left)[0]:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    raise RuntimeError("the program ended")

    def drain_until_exit(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if select.select([self.master], [], [], 0.005)[0]:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    pass
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return
        raise RuntimeError("the program did not end")


def main(program):
    program = os.path.abspath(program)
    for legend, make in CASES:
        startups = []
        for _ in range(5):
            with tempfile.TemporaryDirectory() as prefix:
                make(os.path.join(prefix, "registry.reg"))
                run = Program(program, prefix)
                run.wait_for(b"[ Cancel ]")
                startups.append(time.monotonic() - run.started)
                run.output = b""
                os.write(run.master, b"\x1b")
                run.drain_until_exit()
                os.close(run.master)
        print("startup to drawn sheet, registry.reg %s: median %.0f ms, max %.0f ms" %
              (legend, 1000 * statistics.median(startups), 1000 * max(startups)))

    saves, ends = [], []
    for _ in range(5):
        with tempfile.TemporaryDirectory() as prefix:
            path = os.path.join(prefix, "registry.reg")
            open(path, "w").write(large_registry())
            before = os.stat(path).st_ino
            run = Program(program, prefix)
            run.wait_for(b"[ Cancel ]")
            pressed = time.monotonic()
            os.write(run.master, F10)
            while os.stat(path).st_ino == before:  # replaced by the save
                time.sleep(0.0005)
            saves.append(time.monotonic() - pressed)
            run.drain_until_exit()
            ends.append(time.monotonic() - pressed)
            os.close(run.master)
    print("OK with registry.reg of 1 MB, 10,000 keys: saved after median %.0f ms (max %.0f ms), "
          "program ended after median %.0f ms" %
          (1000 * statistics.median(saves), 1000 * max(saves), 1000 * statistics.median(ends)))


if __name__ == "__main__":
    main(sys.argv[1])
