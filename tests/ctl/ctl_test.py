"""ostrel-ctl from the outside, as a script uses it: against ostrel-sim on a
pty, a plain pty peer that checks the bytes on the wire, and a real ostrel in
tmux holding the port.

    ctl_test.py OSTREL_CTL OSTREL_SIM OSTREL SCENARIO

Each scenario runs in prefixes of its own, so ctest runs them in parallel.
"""

import datetime
import fcntl
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tui"))
from tui_session import OstrelSession, close_message_box  # noqa: E402

STATUS_KEYS = ["time", "locked", "strength", "snr", "frequency_khz", "bit_rate", "station_id", "station",
               "station_from", "port"]
SITE_KEYS = ["region", "country", "beacon", "frequency_khz", "bit_rate", "station_ids", "distance_km"]
PORT_KEYS = ["port", "target", "opens", "in_use_by"]

# A small catalogue in which every frequency and rate has one station, so a
# tune by site locks on the station it names. Helgoland's identifier 762 is
# used again by a site entered after it, elsewhere: the station is the one
# heard where the receiver is locked, not the last one with that identifier.
SITE_FILE = """Europe,Federal Republic of Germany,Helgoland,100,298500,762,492
Europe,Federal Republic of Germany,Zeven,100,308000,763,493
Europe,Kingdom of Denmark,Twin,100,290000,705,452
Europe,Kingdom of Sweden,Twin,100,303000,711,461
Europe,Kingdom of Sweden,Twin,200,311000,712,462
Europe,Kingdom of Sweden,Nowhere Known,100,319000,713,463
Asia,Republic of Nowhere,Impostor,100,320000,762,0
"""


# A process named as the desktop frontend that holds a port by its lock.
GUI_STAND_IN = """
import ctypes, fcntl, os, sys, time
ctypes.CDLL(None).prctl(15, b"ostrel-gui", 0, 0, 0)
port = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.flock(port, fcntl.LOCK_EX)
print("holding", flush=True)
time.sleep(60)
"""


class Scratch:
    """A temporary directory with a prefix path inside it (not created)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="ostrel-ctl-")
        self.prefix = os.path.join(self.root, "prefix")
        self.env = dict(os.environ, OSTREL_PREFIX=self.prefix, LC_ALL="C.UTF-8",
                        OSTREL_DEBUG_LOG=os.path.join(self.root, "debug.log"))
        self.env.pop("XDG_RUNTIME_DIR", None)
        self.sims = []

    def make_prefix(self, site_file=None):
        for folder in ("MyDevice", "Windows", "dosdevices"):
            os.makedirs(os.path.join(self.prefix, folder), exist_ok=True)
        os.chmod(self.prefix, 0o700)
        if site_file:
            with open(os.path.join(self.prefix, "MyDevice", "DGPSSites.csv"), "w", encoding="utf-8") as out:
                out.write(site_file)

    def sim(self, *args):
        """Starts ostrel-sim; returns its pty path."""
        process = subprocess.Popen([SIM, "--search-seconds", "2", "--seed", "7", *args], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.sims.append(process)
        path = process.stdout.readline().strip()
        assert path, "ostrel-sim did not start: " + process.stderr.read()
        return path

    def ctl(self, *args, timeout=60, env=None):
        return subprocess.run([CTL, *args], env=env or self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=timeout)

    def close(self):
        for process in self.sims:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def expect(result, status, text=None, stream="stderr"):
    shown = "exit %d\nstdout:\n%s\nstderr:\n%s" % (result.returncode, result.stdout, result.stderr)
    assert result.returncode == status, "wanted exit %d; %s" % (status, shown)
    if text is not None:
        assert text in getattr(result, stream), "wanted %r in %s; %s" % (text, stream, shown)
    return result


def json_lines(text):
    return [json.loads(line) for line in text.splitlines()]


def parse_time(text):
    return datetime.datetime.fromisoformat(text)


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


# --- usage, help and no prefix -------------------------------------------------

USAGE_CASES = [
    # legend, arguments, what stderr says
    ("no command", [], "no command given"),
    ("unknown command", ["scan"], "unknown command 'scan'"),
    ("unknown global option", ["--baud", "9600", "ports"], "unknown option"),
    ("global option without its value", ["--port"], "needs a value"),
    ("unknown command option", ["ports", "--all"], "unknown option '--all'"),
    ("operand where none goes", ["ports", "COM1:"], "unexpected 'COM1:'"),
    ("latitude beyond the pole", ["sites", "--near", "91,0"], "latitude -90 to 90 and longitude -180 to 180, such as 53.55,9.99; the latitude 91 is beyond 90"),
    ("longitude beyond the date line", ["sites", "--near", "0, -180.5"], "the longitude -180.5 is beyond -180"),
    ("position without a comma", ["sites", "--near", "53.55"], "--near takes LAT,LON"),
    ("position that is no number", ["sites", "--near", "north,9.99"], "the latitude 'north' is not a number"),
    ("limit of zero", ["sites", "--limit", "0"], "--limit takes a whole number from 1 to 1000000; 0 is too small"),
    ("limit with trailing junk", ["sites", "--limit", "5x"], "--limit takes"),
    ("tune without a mode", ["tune"], "say 'tune auto'"),
    ("frequency below the band", ["tune", "frequency", "283.4", "100"], "KHZ is a frequency"),
    ("negative frequency", ["tune", "frequency", "-298.5", "100"],
     "KHZ is a frequency from 283.5 to 325.0 kHz; -298.5 is too small"),
    ("frequency that is no number", ["tune", "frequency", "313,0", "100"], "'313,0' is not a number"),
    ("frequency above the band", ["tune", "frequency", "325.1", "100"], "KHZ is a frequency"),
    ("rate the receiver has not", ["tune", "frequency", "313.0", "150"], "RATE is 25, 50, 100 or 200"),
    ("frequency without a rate", ["tune", "frequency", "313.0"], "say 'tune auto'"),
    ("site options on auto", ["tune", "auto", "--country", "Kingdom of Denmark"], "go with 'tune site'"),
    ("interval too long", ["tune", "auto", "--interval", "101"], "--interval takes whole seconds from 0 to 100; 101 is too large"),
    ("site frequency off the band", ["tune", "site", "Zeven", "--frequency", "-1"], "--frequency takes a frequency from 283.5"),
    ("no such site", ["tune", "site", "Atlantis"], "no site named 'Atlantis'"),
    ("shared name", ["tune", "site", "Shepelevsky"], "2 sites are named 'Shepelevsky'"),
    ("shared name in one country", ["tune", "site", "shepelevsky", "--country", "Russian Federation"],
     "choose one with --frequency"),
    ("count of zero", ["status", "--count", "0"], "--count takes"),
    ("count beyond the limit", ["status", "--count", "2147483648"],
     "--count takes a whole number from 1 to 1000000; 2147483648 is too large"),
    ("count that is no whole number", ["status", "--count", "2.5"], "'2.5' is not a whole number"),
    ("timeout of zero", ["status", "--timeout", "0"], "--timeout takes"),
    ("timeout beyond a day", ["status", "--timeout", "86401"], "up to 86400 (a day); 86401 is too large"),
    ("not a port name", ["--port", "COM10:", "status"], "'COM10:' is not a port"),
    ("bare device name", ["--port", "ttyUSB0", "tune", "auto"], "'ttyUSB0' is not a port"),
    ("survey: no choice of stations", ["survey"], "one of --near LAT,LON, --country C or --all"),
    ("survey: two choices", ["survey", "--all", "--country", "Germany"], "one of --near"),
    ("survey: radius without near", ["survey", "--all", "--radius", "50"], "--radius goes with --near"),
    ("survey: radius of zero", ["survey", "--near", "53.55,9.99", "--radius", "0"], "--radius takes km above 0"),
    ("survey: radius beyond half the earth", ["survey", "--near", "53.55,9.99", "--radius", "20041"], "up to 20040"),
    ("survey: radius that is no number", ["survey", "--near", "53.55,9.99", "--radius", "far"], "'far' is not"),
    ("survey: latitude beyond the pole", ["survey", "--near", "91,0"], "the latitude 91 is beyond 90"),
    ("survey: dwell of zero", ["survey", "--all", "--dwell", "0"], "--dwell takes"),
    ("survey: listen beyond a day", ["survey", "--all", "--listen", "86401"], "--listen takes"),
    ("survey: operand", ["survey", "--all", "Germany"], "unexpected 'Germany'"),
    ("survey: unknown option", ["survey", "--all", "--fast"], "unknown option '--fast'"),
    ("survey: not a port", ["--port", "COM10:", "survey", "--all"], "'COM10:' is not a port"),
    ("two forms of output", ["status", "--json", "--csv"], "--json and --csv are two forms of output: give one"),
    ("capture of no time", ["capture", "--seconds", "0"], "--seconds takes"),
    ("capture longer than a day", ["capture", "--seconds", "86401"], "86401 is too large"),
    ("capture to no file", ["capture", "--output", ""], "--output takes a file name"),
    ("capture with an operand", ["capture", "receiver.capture"], "unexpected 'receiver.capture'"),
]


def usage():
    with Scratch() as scratch:
        for legend, arguments, text in USAGE_CASES:
            result = scratch.ctl(*arguments)
            assert result.returncode == 2, "%s: exit %d, %s" % (legend, result.returncode, result.stderr)
            assert text in result.stderr, "%s: %r not in %r" % (legend, text, result.stderr)
            assert result.stderr.count("\n") >= 1 and not result.stdout, legend
        # An option nobody knows is one line, as with every other program.
        for arguments in (["--bogus"], ["sites", "--bogus"], ["status", "-z"]):
            result = scratch.ctl(*arguments)
            assert result.returncode == 2 and result.stderr.count("\n") == 1, (arguments, result.stderr)
        for command in ("ports", "sites", "tune", "status"):
            page = expect(scratch.ctl(command, "--help"), 0).stdout
            for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"):
                assert "\n" + heading + "\n" in "\n" + page, "%s --help lacks %s" % (command, heading)
            assert "ostrel-ctl " + command in page, page
        overview = expect(scratch.ctl("--help"), 0).stdout
        for command in ("ports", "sites", "tune", "status"):
            assert "\n      " + command in overview, overview
        assert re.fullmatch(r"ostrel-ctl \d+\.\d+\.\d+\n", expect(scratch.ctl("--version"), 0).stdout)
        # None of this, nor listing sites, made the prefix; a command that needs it says it is missing.
        expect(scratch.ctl("sites", "--limit", "1"), 0)
        missing = "the prefix %s does not exist" % scratch.prefix
        for arguments in (["ports"], ["status", "--timeout", "0.5"], ["--port", "com3:", "tune", "auto"],
                          ["--port", "/dev/null", "--output-port", "COM2:", "tune", "auto"]):
            refused = expect(scratch.ctl(*arguments), 4, missing)
            assert refused.stderr.count("\n") == 1 and "ln -s" not in refused.stderr, (arguments, refused.stderr)
        assert not os.path.exists(scratch.prefix), os.listdir(scratch.root)
        # A prefix without its ports folder: the hint makes the folder too.
        os.makedirs(scratch.prefix)
        hint = expect(scratch.ctl("status"), 1, "COM1: No such link or device").stderr
        assert "(mkdir -p %s/dosdevices && ln -s" % scratch.prefix in hint, hint


# --- sites -----------------------------------------------------------------------

def sites():
    with Scratch() as scratch:
        # No prefix: the bundled catalogue, every site with a position.
        bundled = json.loads(expect(scratch.ctl("sites", "--json"), 0).stdout)
        assert len(bundled) > 200, len(bundled)
        assert all(list(site) == SITE_KEYS for site in bundled), bundled[0]
        assert all(site["distance_km"] is None for site in bundled)
        table = expect(scratch.ctl("sites"), 0).stdout.splitlines()
        assert len(table) == len(bundled) + 1 and table[0].split()[:3] == ["REGION", "COUNTRY", "BEACON"], table[0]

        # 53.55 N 9.99 E: the German stations round it come first, nearest first.
        near = json.loads(expect(scratch.ctl("sites", "--near", "53.55,9.99", "--json"), 0).stdout)
        # As map sites copy a position.
        assert json.loads(expect(scratch.ctl("sites", "--near", "53.55, 9.99", "--json"), 0).stdout) == near
        assert [site["beacon"] for site in near[:3]] == ["Zeven", "Helgoland", "Groß Mohrdorf"], near[:3]
        assert all(site["country"] == "Germany" for site in near[:3])
        distances = [site["distance_km"] for site in near if site["distance_km"] is not None]
        assert near[len(distances):] and all(site["distance_km"] is None for site in near[len(distances):])
        assert distances == sorted(distances) and 50 < distances[0] < 65, distances[:3]
        # South and west are negative: off the Brazilian coast the station there comes first.
        south = json.loads(expect(scratch.ctl("sites", "--near", "-18.0,-38.7", "--limit", "1", "--json"), 0).stdout)
        assert len(south) == 1 and south[0]["beacon"] == "Abrolhos" and south[0]["distance_km"] < 50, south

        # Filters: whole region and country in any letter case, part of a name.
        german = json.loads(expect(scratch.ctl("sites", "--region", "EUROPE", "--country",
                                               "federal republic of germany", "--json"), 0).stdout)
        assert len(german) == 7 and {site["region"] for site in german} == {"Europe"}, german
        part = json.loads(expect(scratch.ctl("sites", "--name", "MOHR", "--json"), 0).stdout)
        assert [site["beacon"] for site in part] == ["Groß Mohrdorf"], part
        limited = expect(scratch.ctl("sites", "--near", "53.55,9.99", "--limit", "2"), 0).stdout.splitlines()
        assert len(limited) == 3 and limited[0].split()[-1] == "KM" and "Zeven" in limited[1], limited
        expect(scratch.ctl("sites", "--name", "no such beacon", "--json"), 3, "nothing matched")

        # The prefix's MyDevice file wins; a site the positions do not know comes last, without a distance.
        scratch.make_prefix(SITE_FILE)
        mine = json.loads(expect(scratch.ctl("sites", "--near", "53.55,9.99", "--json"), 0).stdout)
        assert len(mine) == 7, mine
        assert mine[0]["beacon"] == "Zeven" and [site["beacon"] for site in mine[-2:]] == ["Nowhere Known", "Impostor"]
        assert mine[-1]["distance_km"] is None and mine[-2]["distance_km"] is None, mine
        assert mine[0]["station_ids"] == [763, 493] and mine[-1]["station_ids"] == [762], mine


# --- ports -----------------------------------------------------------------------

def ports():
    with Scratch() as scratch:
        scratch.make_prefix()
        pty_path = scratch.sim("--port", "COM1:")
        dosdevices = os.path.join(scratch.prefix, "dosdevices")
        os.symlink(os.path.join(scratch.root, "gone"), os.path.join(dosdevices, "com2"))
        os.symlink("/dev/null", os.path.join(dosdevices, "com3"))
        # A new device under /dev/serial/by-id gets the lowest free port, as at the program's start.
        by_id = os.path.join(scratch.root, "by-id")
        os.makedirs(by_id)
        entry = os.path.join(by_id, "usb-Korvex_Beacon-if00-port0")
        scratch.sim("--link", entry)
        os.symlink(pty_path, os.path.join(by_id, "usb-Korvex_Beacon-if01-port0"))  # COM1's device: linked already
        scratch.env["OSTREL_SERIAL_BY_ID_DIR"] = by_id

        listed = json.loads(expect(scratch.ctl("ports", "--json"), 0).stdout)
        assert [port["port"] for port in listed] == ["COM%d:" % n for n in range(1, 10)], listed
        assert all(list(port) == PORT_KEYS for port in listed), listed
        assert listed[0] == {"port": "COM1:", "target": pty_path, "opens": True, "in_use_by": None}, listed[0]
        assert listed[1]["target"].endswith("/gone") and not listed[1]["opens"], listed[1]
        assert listed[2] == {"port": "COM3:", "target": "/dev/null", "opens": False, "in_use_by": None}, listed[2]
        assert listed[3]["target"] == entry and listed[3]["opens"] is True, listed[3]
        assert all(port["target"] is None for port in listed[4:]), listed
        # Linked once: a second listing adds nothing.
        again = json.loads(expect(scratch.ctl("ports", "--json"), 0).stdout)
        assert [port["target"] for port in again] == [port["target"] for port in listed], again
        text = expect(scratch.ctl("ports"), 0).stdout.splitlines()
        assert len(text) == 9 and "opens for reading and writing" in text[0] and "not linked" in text[8], text

        # Another program holding the port, by the lock the program's layer takes too.
        holder = os.open(pty_path, os.O_RDWR | os.O_NOCTTY)
        fcntl.flock(holder, fcntl.LOCK_EX)
        try:
            held = json.loads(expect(scratch.ctl("ports", "--json"), 0).stdout)[0]
            assert held["opens"] is False and held["in_use_by"] == os.getpid(), held
            refused = expect(scratch.ctl("status"), 1, "COM1: In use by another program (process %d)." % os.getpid())
            assert "Status page" not in refused.stderr and refused.stderr.count("\n") == 1, refused.stderr
        finally:
            os.close(holder)

        # The desktop frontend holding it publishes too: named as such, and its status is looked for.
        gui = subprocess.Popen([sys.executable, "-c", GUI_STAND_IN, pty_path], stdout=subprocess.PIPE, text=True)
        try:
            assert gui.stdout.readline().strip() == "holding"
            refused = expect(scratch.ctl("status"), 1, "COM1: In use by ostrel-gui (process %d)." % gui.pid)
            assert "publishes no status now" in refused.stderr and "the receiver is not reporting" in refused.stderr, \
                refused.stderr
        finally:
            gui.kill()
            gui.wait()


# --- against ostrel-sim ------------------------------------------------------------

def receiver():
    with Scratch() as scratch:
        scratch.make_prefix(SITE_FILE)
        site_file = os.path.join(scratch.prefix, "MyDevice", "DGPSSites.csv")
        scratch.sim("--port", "COM1:", "--sites", site_file)

        # A fresh receiver is at status interval 0: no report, and the way out said.
        started = time.monotonic()
        silent = expect(scratch.ctl("status", "--timeout", "2"), 1, "the receiver is not reporting")
        assert "--interval 1" in silent.stderr and silent.stderr.count("\n") == 1, silent.stderr
        assert time.monotonic() - started < 10

        # Tune by site, then the status names that station.
        tuned = expect(scratch.ctl("tune", "site", "helgoland"), 0).stdout
        assert tuned.startswith("Tuned COM1: to Helgoland") and "status every 1 s" in tuned, tuned
        deadline = time.monotonic() + 20
        while True:
            reading = json_lines(expect(scratch.ctl("status", "--json"), 0).stdout)
            assert len(reading) == 1 and list(reading[0]) == STATUS_KEYS + ["schema"], reading
            assert reading[0]["locked"] or reading[0]["station_from"] is None, reading
            if reading[0]["locked"] or time.monotonic() > deadline:
                break
        reading = reading[0]
        assert reading["locked"] is True and reading["snr"] >= 7, reading
        assert reading["station"] == "Helgoland" and reading["station_id"] in (762, 492), reading
        assert reading["frequency_khz"] == 298.5 and reading["bit_rate"] == 100 and reading["port"] == "COM1:"
        parse_time(reading["time"])
        text = expect(scratch.ctl("status"), 0).stdout
        assert reading["station_from"] == "receiver", reading
        assert re.fullmatch(r"\S+[+-]\d\d:\d\d locked strength \d+ snr \d+ 298\.5 kHz 100 bps station \d+ Helgoland \(heard\) port COM1:\n",
                            text), text

        # --follow --count 3: three readings, one per report, about a second apart.
        started = time.monotonic()
        follow = json_lines(expect(scratch.ctl("status", "--json", "--follow", "--count", "3"), 0).stdout)
        assert len(follow) == 3 and time.monotonic() - started < 15, follow
        times = [parse_time(line["time"]) for line in follow]
        gaps = [(b - a).total_seconds() for a, b in zip(times, times[1:])]
        assert all(0.5 < gap < 2.5 for gap in gaps), gaps

        # A name shared across countries needs --country, within one --frequency.
        shared = expect(scratch.ctl("tune", "site", "Twin"), 2, "3 sites are named 'Twin'")
        assert "Kingdom of Denmark" in shared.stderr and "Kingdom of Sweden" in shared.stderr, shared.stderr
        expect(scratch.ctl("tune", "site", "Twin", "--country", "Kingdom of Sweden"), 2, "--frequency")
        expect(scratch.ctl("tune", "site", "Twin", "--country", "kingdom of sweden", "--frequency", "311"), 0,
               "Twin (Kingdom of Sweden, 311.0 kHz, 200 bps", stream="stdout")

        # By frequency, and automatic with reports off, which status then says.
        expect(scratch.ctl("tune", "frequency", "308.0", "100"), 0, "308.0 kHz at 100 bps", stream="stdout")
        expect(scratch.ctl("tune", "auto", "--interval", "0"), 0, "no status reports", stream="stdout")
        expect(scratch.ctl("status", "--timeout", "1.5"), 1, "not reporting")

        # tune changes nothing the program saved.
        assert not os.path.exists(os.path.join(scratch.prefix, "registry.reg"))

        # A port with no receiver behind it, and one that is not linked.
        expect(scratch.ctl("--port", "COM4:", "tune", "auto"), 1, "COM4: No such link or device")
        os.symlink("/dev/null", os.path.join(scratch.prefix, "dosdevices", "com5"))
        expect(scratch.ctl("--port", "COM5:", "status"), 1, "COM5: Not a serial device.")


def no_acknowledgement():
    with Scratch() as scratch:
        scratch.make_prefix()
        scratch.sim("--port", "COM1:", "--drop-acks")
        expect(scratch.ctl("tune", "frequency", "313.0", "100"), 1, "did not acknowledge")


def receiver_goes_away():
    with Scratch() as scratch:
        scratch.make_prefix()
        scratch.sim("--port", "COM1:", "--disconnect-after", "4")
        expect(scratch.ctl("tune", "frequency", "313.0", "100"), 0)
        started = time.monotonic()
        # Without --timeout the follow would wait for the receiver to come back.
        follow = subprocess.Popen([CTL, "status", "--follow", "--json", "--timeout", "3"], env=scratch.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        out, err = follow.communicate(timeout=60)
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        assert follow.returncode == 1 and "COM1: the receiver went away" in err, (follow.returncode, err)
        assert json_lines(out) and time.monotonic() - started < 20, out
        # Waiting on a closed port is no busy loop.
        assert usage.ru_utime + usage.ru_stime < 2.0, usage


def device_path():
    with Scratch() as scratch:
        # No prefix at all: the port is a device path, the catalogue the bundled one.
        link = os.path.join(scratch.root, "beacon")
        scratch.sim("--link", link)
        expect(scratch.ctl("--port", link, "tune", "site", "Zeven"), 0, "Tuned " + link + " to Zeven",
               stream="stdout")
        deadline = time.monotonic() + 20
        while True:
            reading = json_lines(expect(scratch.ctl("--port", link, "status", "--json"), 0).stdout)[0]
            if reading["locked"] or time.monotonic() > deadline:
                break
        assert reading["locked"] and reading["port"] == link and reading["frequency_khz"] == 308.0, reading
        assert not os.path.exists(scratch.prefix), os.listdir(scratch.root)
        expect(scratch.ctl("--port", os.path.join(scratch.root, "nothing"), "status"), 1, "No such link or device")


# --- a plain pty peer: the bytes on the wire ---------------------------------------

def checksum(body):
    value = 0
    for byte in body.encode():
        value ^= byte
    return "$%s*%02X\r\n" % (body, value)


class Peer:
    """The far end of a pty that ostrel-ctl opens by its path."""

    def __init__(self):
        self.master, slave = pty.openpty()
        self.path = os.ttyname(slave)
        attributes = termios.tcgetattr(slave)
        attributes[3] &= ~(termios.ECHO | termios.ICANON)
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        os.close(slave)
        self.received = b""

    def read_until(self, wanted, timeout=10):
        deadline = time.monotonic() + timeout
        while wanted not in self.received:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%r not sent; got %r" % (wanted, self.received))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.received += os.read(self.master, 1024)
                except OSError:
                    time.sleep(0.05)

    def send(self, *sentences):
        for body in sentences:
            os.write(self.master, checksum(body).encode())


def wire():
    with Scratch() as scratch:
        peer = Peer()
        # tune: the program's sentences, byte for byte, then the acknowledgement.
        tune = subprocess.Popen([CTL, "--port", peer.path, "tune", "frequency", "313.0", "100", "--interval", "2"],
                                env=scratch.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        peer.read_until(b"$GPMSK,313.0,M,100,M,2\r\n")
        assert peer.received == b"$PCSI,1,0\r\n$GPMSK,313.0,M,100,M,2\r\n", peer.received
        peer.send("PCSI,ACK")
        out, err = tune.communicate(timeout=30)
        assert tune.returncode == 0, err

        # tune auto, unanswered: exit 1.
        peer.received = b""
        result = scratch.ctl("--port", peer.path, "tune", "auto", "--interval", "0")
        assert result.returncode == 1 and "did not acknowledge" in result.stderr, result
        peer.read_until(b"$GPMSK,,A,,A,0\r\n")

        # status asks for the full status, and withdraws it on SIGTERM.
        peer.received = b""
        status = subprocess.Popen([CTL, "--port", peer.path, "status", "--follow", "--json"], env=scratch.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        peer.read_until(b"$PCSI,1\r\n")
        first = None
        for _ in range(20):
            peer.send("CRMSS,45,18,313.0,100", "PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,763,V1.0,1")
            ready, _, _ = select.select([status.stdout], [], [], 1.0)
            if ready:
                first = json.loads(status.stdout.readline())
                break
        assert first and first["locked"] and first["station_id"] == 763 and first["station"] == "Zeven", first
        assert first["port"] == peer.path and first["snr"] == 18 and first["strength"] == 45, first
        status.send_signal(signal.SIGTERM)
        peer.read_until(b"$PCSI,1,0\r\n", timeout=10)
        status.wait(10)
        assert status.returncode == 0, status.stderr.read()
        assert peer.received.index(b"$PCSI,1\r\n") < peer.received.index(b"$PCSI,1,0\r\n"), peer.received
        os.close(peer.master)


def separate_ports():
    """Commands on one port, replies on another: tune and status end cleanly
    (under the sanitizer build, with nothing leaked)."""
    with Scratch() as scratch:
        replies, commands = Peer(), Peer()
        ports = ["--port", replies.path, "--output-port", commands.path]
        tune = subprocess.Popen([CTL, *ports, "tune", "auto"], env=scratch.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        commands.read_until(b"$GPMSK,,A,,A,1\r\n")
        replies.send("PCSI,ACK")
        out, err = tune.communicate(timeout=30)
        assert tune.returncode == 0 and "Tuned" in out, (tune.returncode, out, err)

        status = subprocess.Popen([CTL, *ports, "status", "--json", "--count", "1"], env=scratch.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        commands.read_until(b"$PCSI,1\r\n")
        while status.poll() is None:
            replies.send("CRMSS,45,18,313.0,100", "PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,763,V1.0,1")
            time.sleep(0.2)
        out, err = status.communicate(timeout=30)
        assert status.returncode == 0 and json.loads(out)["snr"] == 18, (status.returncode, out, err)
        os.close(replies.master)
        os.close(commands.master)


# --- beside a running ostrel ---------------------------------------------------------

def open_port(session):
    session.wait_for("Use the same port")
    session.keys("Tab", "Tab", "Tab", "Tab", "Enter")
    session.wait_for("Beacon connected for reading and writing.")
    session.keys("Enter")
    session.wait_for("Close Port")


def alongside(runtime_dir):
    xdg = tempfile.mkdtemp(prefix="ostrel-xdg-") if runtime_dir else None
    if xdg:
        os.environ["XDG_RUNTIME_DIR"] = xdg
    else:
        os.environ.pop("XDG_RUNTIME_DIR", None)
    try:
        with OstrelSession(OSTREL, SIM) as session:
            env = dict(session.env, LC_ALL="C.UTF-8")
            if not runtime_dir:
                # A cron job's environment may have a runtime folder of its own, or none: both find it.
                env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="ostrel-other-xdg-")

            def ctl(*args):
                return subprocess.run([CTL, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True, timeout=60)

            open_port(session)
            pid = session.program_pid()
            listed = json.loads(expect(ctl("ports", "--json"), 0).stdout)
            assert listed[0]["opens"] is False and listed[0]["in_use_by"] == pid, listed[0]
            assert "In use by ostrel (process %d)." % pid in expect(ctl("ports"), 0).stdout
            expect(ctl("tune", "auto"), 1, "COM1: In use by ostrel (process %d)." % pid)
            # capture refuses as tune does, and leaves no file behind.
            capture_file = os.path.join(session.prefix, "refused.capture")
            expect(ctl("capture", "--output", capture_file), 1, "COM1: In use by ostrel (process %d)." % pid)
            assert not os.path.exists(capture_file)
            # Published on every page while the port is open: Configure is shown.
            wait_until(lambda: ctl("status").returncode == 0, 20, "a status published while Configure is shown")

            session.keys("F3")
            session.wait_for("Receiver Health")
            wait_until(lambda: ctl("status").returncode == 0, 20, "a published status")
            published = json_lines(expect(ctl("status", "--json"), 0).stdout)
            assert len(published) == 1 and list(published[0]) == STATUS_KEYS + ["source", "schema"], published
            assert published[0]["source"] == "ostrel" and published[0]["port"] == "COM1:", published
            if runtime_dir:
                folder = os.path.join(xdg, "ostrel")
                names = os.listdir(folder)
                assert len(names) == 1 and os.path.exists(os.path.join(folder, names[0], "status.json")), names
                assert not os.path.exists(os.path.join(session.prefix, "run"))
            else:
                folder = os.path.join(session.prefix, "run")
                names = [""]
            assert os.stat(os.path.join(folder, names[0])).st_mode & 0o777 == 0o700
            assert os.stat(folder).st_mode & 0o777 == 0o700

            # Searching by itself, the receiver names the station the program shows: heard.
            named = []
            wait_until(lambda: named.append(json_lines(ctl("status", "--json").stdout or "{}")[0]) or
                       named[-1].get("station_id") is not None, 40, "a published station")
            assert named[-1]["station_from"] == "receiver" and named[-1]["station"], named[-1]
            assert "(heard) port COM1: (from ostrel)" in expect(ctl("status"), 0).stdout

            started = time.monotonic()
            follow = json_lines(expect(ctl("status", "--json", "--follow", "--count", "3"), 0).stdout)
            assert len(follow) == 3 and all(line["source"] == "ostrel" for line in follow), follow
            assert len({line["time"] for line in follow}) == 3, follow

            if runtime_dir:
                # Tuned by site, the station published is the one the user chose.
                session.keys("F2")
                session.wait_for("Tune Automatically")
                session.keys("Tab", "Space")  # by frequency: the site's lists are passed over
                session.wait_for("(*) Tune by Frequency:")
                session.keys("Tab", "Tab", "Tab", "Space")
                screen = session.wait_for("(*) Tune by Site:")
                beacon = re.search(r"Beacon:\s+\[(.*?)\s*v\]", screen).group(1).strip()
                session.keys("Tab", "Tab", "Tab", "Tab", "Enter")  # the lists as they are, then Tune
                close_message_box(session, "Beacon Tuned Successfully!")
                session.keys("F3")
                session.wait_for("Receiver Health")
                wait_until(lambda: named.append(json_lines(ctl("status", "--json").stdout or "{}")[0]) or
                           named[-1].get("station_from") == "site", 20, "the chosen site published")
                # A long name is cut in the closed box, with an ellipsis.
                whole = beacon
                for ellipsis in ("\u2026", "..."):
                    if beacon.endswith(ellipsis):
                        whole = beacon[:-len(ellipsis)]
                assert named[-1]["station"].startswith(whole) and named[-1]["station_id"], (beacon, named[-1])
                assert whole == beacon or len(named[-1]["station"]) > len(whole), (beacon, named[-1])
            assert time.monotonic() - started < 15

            # Off the Status page the reports go on; once the status monitor is
            # stopped they age, and once 5 s old, status says so.
            session.keys("F1")
            session.wait_for("Use the same port")
            times = set()
            wait_until(lambda: times.add(json_lines(ctl("status", "--json").stdout or "{}")[0].get("time")) or
                       len(times - {None}) >= 2, 20, "new reports published while Configure is shown")
            subprocess.run([EVENT, "set", "kvOstrel.TerminateEvent"], env=env, check=True)
            wait_until(lambda: ctl("status").returncode == 1, 20, "the published status to age")
            expect(ctl("status"), 1, "s old")
    finally:
        if xdg:
            shutil.rmtree(xdg, ignore_errors=True)


# --- the README's examples, as written ----------------------------------------------

def readme_examples():
    readme = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md"),
                  encoding="utf-8").read()
    section = readme.split("\n## Scripts\n", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    assert len(blocks) == 3, blocks
    with Scratch() as scratch:
        scratch.make_prefix()
        scratch.sim("--port", "COM1:")
        scratch.env["PATH"] = os.path.dirname(CTL) + os.pathsep + os.environ["PATH"]

        def run(script):
            return subprocess.run(["sh", "-c", script], cwd=scratch.root, env=scratch.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, timeout=120)

        # An hour of reports is three here.
        logged = run(blocks[0].replace("--count 3600", "--count 3"))
        assert logged.returncode == 0, logged.stderr
        lines = open(os.path.join(scratch.root, "snr.csv"), encoding="utf-8").read().splitlines()
        assert lines[0] == "time,locked,snr,strength" and len(lines) == 4, lines
        assert all(re.fullmatch(r'"[^"]+",(true|false),\d+,\d+', line) for line in lines[1:]), lines

        nearest = run(blocks[1])
        assert nearest.returncode == 0, nearest.stderr
        out = nearest.stdout.splitlines()
        assert len(out) == 11 and "Zeven" in out[1] and out[6].startswith("Zeven (Germany): 308"), out

        checked = run(blocks[2])
        assert checked.returncode == 0 and checked.stdout.endswith("\nlocked on Zeven\n"), (checked.stdout, checked.stderr)


if __name__ == "__main__":
    CTL, SIM, OSTREL, scenario = sys.argv[1:5]
    EVENT = sys.argv[5] if len(sys.argv) > 5 else "ostrel-event"
    {
        "usage": usage,
        "sites": sites,
        "ports": ports,
        "receiver": receiver,
        "no_acknowledgement": no_acknowledgement,
        "device_path": device_path,
        "receiver_goes_away": receiver_goes_away,
        "wire": wire,
        "separate_ports": separate_ports,
        "readme_examples": readme_examples,
        "alongside_runtime_dir": lambda: alongside(True),
        "alongside_prefix_run": lambda: alongside(False),
    }[scenario]()
    print("passed")
