"""Drives `ostrel` in a private tmux server, with `ostrel-sim` as its
receiver, and reads the screen as a person would.

Every session gets its own prefix, tmux socket and simulator, so tests run
in parallel and leave nothing behind."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class OstrelSession:
    def __init__(self, ostrel, sim, sim_args=("--search-seconds", "2"), width=80, height=24, env=None,
                 wrapper="", setup=None):
        """env: more environment for ostrel; wrapper: a command ostrel runs
        under (setpriv ...); setup(session): called once the simulator runs,
        before ostrel starts."""
        self.prefix = tempfile.mkdtemp(prefix="ostrel-tui-")
        self.socket = os.path.join(self.prefix, "tmux.sock")
        self.exit_file = os.path.join(self.prefix, "exit-code")
        self.env = dict(os.environ, OSTREL_PREFIX=self.prefix,
                        OSTREL_DEBUG_LOG=os.path.join(self.prefix, "debug.log"), TERM="xterm-256color")
        self.env.pop("TMUX", None)
        self.env.update(env or {})
        # Simulator arguments may name this file as "{status-log}".
        self.status_log = os.path.join(self.prefix, "status.log")
        self.sim_program = sim
        self.sim = None
        self.start_sim(sim_args)
        if setup:
            setup(self)
        command = "%s %s; echo $? > %s" % (wrapper, ostrel, self.exit_file)
        self.started = time.monotonic()
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-s", "ostrel", command)
        self.pid = None

    def start_sim(self, sim_args):
        """Starts the simulator on COM1: (a new one after the last has ended:
        the device is back)."""
        self.stop_sim()
        sim_args = [self.status_log if arg == "{status-log}" else arg for arg in sim_args]
        self.sim_started = time.monotonic()
        self.sim = subprocess.Popen([self.sim_program, "--port", "COM1:", *sim_args], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.pty = self.sim.stdout.readline().strip()
        if not self.pty:
            raise RuntimeError("ostrel-sim did not start: " + self.sim.stderr.read())

    def stop_sim(self):
        if self.sim is None:
            return
        if self.sim.poll() is None:
            self.sim.send_signal(signal.SIGTERM)
            try:
                self.sim.wait(5)
            except subprocess.TimeoutExpired:
                self.sim.kill()
                self.sim.wait()
        self.sim.stdout.close()
        self.sim.stderr.close()

    def status_writes(self):
        """(monotonic seconds, sentence) for each $CRMSS the simulator wrote."""
        if not os.path.exists(self.status_log):
            return []
        writes = []
        for line in open(self.status_log):
            seconds, _, sentence = line.strip().partition(" ")
            writes.append((float(seconds), sentence))
        return writes

    def debug_log(self):
        path = self.env["OSTREL_DEBUG_LOG"]
        return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=check).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "ostrel", check=False)

    def screen_with_attributes(self):
        return self.tmux("capture-pane", "-p", "-e", "-t", "ostrel", check=False)

    def keys(self, *keys):
        for key in keys:
            self.tmux("send-keys", "-t", "ostrel", key)

    def raw(self, data):
        """Sends bytes to the program as the terminal would, in one write."""
        self.tmux("send-keys", "-t", "ostrel", "-H", *("%02x" % b for b in data))

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "ostrel", "-x", str(width), "-y", str(height))

    def wait_for(self, text, timeout=15.0, gone=False):
        deadline = time.monotonic() + timeout
        while True:
            shown = self.screen()
            if (text in shown) != gone:
                return shown
            if time.monotonic() > deadline:
                raise AssertionError("%r %s after %.0f s; screen:\n%s" %
                                     (text, "still shown" if gone else "not shown", timeout, shown))
            time.sleep(0.02)

    def program_pid(self):
        """The pid of ostrel itself: the child of the pane's shell."""
        if self.pid is None:
            shell = self.tmux("list-panes", "-t", "ostrel", "-F", "#{pane_pid}").split()[0]
            out = subprocess.run(["pgrep", "-P", shell], stdout=subprocess.PIPE, text=True).stdout.split()
            self.pid = int(out[0]) if out else None
        return self.pid

    def wait_exit(self, timeout=15.0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.exit_file) or not open(self.exit_file).read().strip():
            if time.monotonic() > deadline:
                raise AssertionError("ostrel did not exit; screen:\n" + self.screen())
            time.sleep(0.02)
        return int(open(self.exit_file).read().strip())

    def registry(self):
        path = os.path.join(self.prefix, "registry.reg")
        return open(path, encoding="utf-8").read() if os.path.exists(path) else ""

    def close(self):
        self.tmux("kill-server", check=False)
        self.stop_sim()
        shutil.rmtree(self.prefix, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def close_message_box(session, text):
    session.wait_for(text)
    session.keys("Enter")
    session.wait_for(text, gone=True)


def open_port(session, answer="Beacon connected for reading and writing."):
    session.wait_for("Use the same port")
    # Check box, Scan, input list, Test, then the input Open button.
    session.keys("Tab", "Tab", "Tab", "Tab", "Enter")
    close_message_box(session, answer)
    session.wait_for("Close Port")
