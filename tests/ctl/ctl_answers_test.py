"""What ostrel-ctl answers where a new user trips: a published reading printed
once, where a station's name came from, the reason when the publisher or the
receiver goes quiet, a closed output pipe, and what a tune really sent.

    ctl_answers_test.py OSTREL_CTL OSTREL_SIM OSTREL OSTREL_EVENT SCENARIO

Built on ctl_test.py's scratch prefixes and pty peer; each scenario runs in
prefixes of its own.
"""

import json
import os
import re
import select
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ctl_test  # noqa: E402
from ctl_test import GUI_STAND_IN, Peer, Scratch, expect, json_lines  # noqa: E402


def published(time_text, **fields):
    reading = {"time": time_text, "locked": True, "strength": 45, "snr": 18, "frequency_khz": 298.5,
               "bit_rate": 100, "station_id": 762, "station": "Helgoland", "station_from": "site",
               "port": "COM1:", "source": "ostrel"}
    reading.update(fields)
    return json.dumps(reading, separators=(",", ":")) + "\n"


class Publisher:
    """Stands in for the running program: holds COM1:'s port under the
    desktop frontend's name and replaces status.json as the program does."""

    def __init__(self, scratch):
        scratch.make_prefix()
        pty_path = scratch.sim("--port", "COM1:")
        self.process = subprocess.Popen([sys.executable, "-c", GUI_STAND_IN, pty_path], stdout=subprocess.PIPE,
                                        text=True)
        assert self.process.stdout.readline().strip() == "holding"
        self.folder = os.path.join(scratch.prefix, "run")
        os.makedirs(self.folder, mode=0o700, exist_ok=True)
        self.replaced = 0

    def write(self, text):
        self.replaced += 1
        temporary = os.path.join(self.folder, ".status.%d" % self.replaced)
        with open(temporary, "w", encoding="utf-8") as out:
            out.write(text)
        os.rename(temporary, os.path.join(self.folder, "status.json"))

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def read_line(process, timeout=15):
    ready, _, _ = select.select([process.stdout], [], [], timeout)
    assert ready, "no line from ostrel-ctl within %d s" % timeout
    return process.stdout.readline()


# --- a published reading, once ----------------------------------------------------

def published_once():
    with Scratch() as scratch:
        publisher = Publisher(scratch)
        try:
            publisher.write(published("2026-12-25T10:00:00.000+00:00"))
            # Where the name came from, in words.
            text = expect(scratch.ctl("status"), 0).stdout
            assert "station 762 Helgoland (chosen site) port COM1: (from ostrel)" in text, text

            follow = subprocess.Popen([CTL, "status", "--follow", "--count", "3", "--json"], env=scratch.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            first = json.loads(read_line(follow))
            assert first["time"] == "2026-12-25T10:00:00.000+00:00" and first["station_from"] == "site", first
            # The same reading written again and again, then two new ones (each twice).
            for _ in range(3):
                publisher.write(published("2026-12-25T10:00:00.000+00:00"))
                time.sleep(0.05)
            for second in ("01", "01", "02", "02"):
                publisher.write(published("2026-12-25T10:00:%s.000+00:00" % second, station_from="receiver"))
                time.sleep(0.05)
            out, err = follow.communicate(timeout=30)
            assert follow.returncode == 0, err
            times = [first["time"]] + [line["time"] for line in json_lines(out)]
            assert times == ["2026-12-25T10:00:%s.000+00:00" % s for s in ("00", "01", "02")], times
            assert all(line["station_from"] == "receiver" for line in json_lines(out)), out

            # The program ends while it is followed: said so, not "it publishes no status now".
            publisher.write(published("2026-12-25T10:00:03.000+00:00"))
            follow = subprocess.Popen([CTL, "status", "--follow", "--timeout", "1"], env=scratch.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            read_line(follow)
            holder = publisher.process.pid
            publisher.end()
            out, err = follow.communicate(timeout=30)
            assert follow.returncode == 1, (out, err)
            assert "ostrel-gui (pid %d) has ended" % holder in err and "publishes no status now" not in err, err
        finally:
            publisher.end()


# --- against a pty peer --------------------------------------------------------------

def start_status(scratch, peer, *options):
    status = subprocess.Popen([CTL, "--port", peer.path, "status", "--follow", *options], env=scratch.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    peer.read_until(b"$PCSI,1\r\n")
    for _ in range(20):
        peer.send("CRMSS,45,18,313.0,100")
        ready, _, _ = select.select([status.stdout], [], [], 1.0)
        if ready:
            return status, status.stdout.readline()
    raise AssertionError("no reading printed")


def closed_pipe():
    with Scratch() as scratch:
        peer = Peer()
        status, first = start_status(scratch, peer)
        assert "locked" in first, first
        # The reader goes (`| head -1`): the next reading has nowhere to go.
        status.stdout.close()
        peer.received = b""
        deadline = time.monotonic() + 20
        while status.poll() is None and time.monotonic() < deadline:
            peer.send("CRMSS,45,18,313.0,100")
            time.sleep(0.5)
        status.wait(10)
        err = status.stderr.read()
        assert status.returncode == 0, (status.returncode, err)
        assert not err, err
        # Left as SIGTERM leaves it: the full status withdrawn.
        peer.read_until(b"$PCSI,1,0\r\n", timeout=10)
        os.close(peer.master)

        # A list longer than a pipe holds, whose reader stops early.
        scratch.make_prefix("".join("Europe,Country %d,Beacon %d,100,%d,%d,0\n" % (n, n, 290000 + n % 300 * 100, n % 1000 + 1)
                                    for n in range(5000)))
        piped = subprocess.Popen([CTL, "sites"], env=scratch.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert piped.stdout.read(10)
        piped.stdout.close()
        piped.wait(30)
        assert piped.returncode == 0, (piped.returncode, piped.stderr.read())


def receiver_falls_silent():
    with Scratch() as scratch:
        peer = Peer()
        status, first = start_status(scratch, peer, "--timeout", "1")
        assert "locked" in first, first
        out, err = status.communicate(timeout=30)
        assert status.returncode == 1, (out, err)
        # It was reporting: the hint is not about a program leaving it at interval 0.
        assert "stopped reporting" in err and "leaves it at 0" not in err, err
        assert err.count("\n") == 1, err
        os.close(peer.master)


# legend, ports ("one" or "two"), tune words, what goes out, what stdout says, what it must not say
TUNE_CASES = [
    ("a frequency rounded to the tenths sent", "one", ["frequency", "298.25", "100"],
     b"$GPMSK,298.2,M,100,M,1\r\n", ["298.2 kHz at 100 bps", "298.25 kHz rounded"], []),
    ("a frequency sent as given", "one", ["frequency", "298.5", "100"],
     b"$GPMSK,298.5,M,100,M,1\r\n", ["298.5 kHz at 100 bps, status"], ["rounded"]),
    ("a site without identifier", "one", ["site", "Vung Tau"],
     b"$GPMSK,295.0,M,200,M,1\r\n", ["Vung Tau (Vietnam, 295.0 kHz, 200 bps), status"],
     ["station )", "station"]),
    ("separate input and output ports", "two", ["auto"], b"$GPMSK,,A,,A,1\r\n", ["(input) and", "(output)"], []),
]


def tune_output():
    with Scratch() as scratch:
        for legend, ports, words, sent, says, never in TUNE_CASES:
            peer = Peer()
            command = [CTL, "--port", peer.path]
            commands = peer
            if ports == "two":
                commands = Peer()
                command += ["--output-port", commands.path]
            tune = subprocess.Popen(command + ["tune", *words], env=scratch.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
            commands.read_until(sent)
            peer.send("PCSI,ACK")  # acknowledgements come in on the input port
            out, err = tune.communicate(timeout=30)
            assert tune.returncode == 0, (legend, err)
            for text in says:
                assert text in out, (legend, text, out)
            for text in never:
                assert text not in out, (legend, text, out)
            if ports == "two":
                assert peer.path in out and commands.path in out, (legend, out)
                os.close(commands.master)
            os.close(peer.master)


# --- ostrel-event on a prefix of another user -----------------------------------------

def event_other_user():
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("skipped: not root, so no other user to be")
        return
    with Scratch() as scratch:
        scratch.make_prefix()
        os.chmod(scratch.root, 0o755)  # the prefix itself is root's, 0700
        result = subprocess.run(["setpriv", "--reuid", "nobody", "--regid", "nogroup", "--clear-groups", EVENT,
                                 "set", "kvOstrel.UpdateEvent"], env=scratch.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=30)
        assert result.returncode == 3, result
        assert "(error" not in result.stderr and "belongs to another user (root)" in result.stderr, result.stderr
        assert result.stderr.count("\n") == 1, result.stderr


# --- README, man page and --help agree ---------------------------------------------------

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "install"))
import exit_statuses_agree  # noqa: E402

# Every key each command prints (ctl_test.py checks them against real output).
JSON_KEYS = {"status": ctl_test.STATUS_KEYS + ["source", "schema"], "sites": ctl_test.SITE_KEYS, "ports": ctl_test.PORT_KEYS}


def scd_exit_statuses(page):
    section = page.split("\n# EXIT STATUS\n", 1)[1].split("\n# ", 1)[0]
    return {int(number): " ".join(text.split()) for number, text in re.findall(r"\*(\d+)\*\n((?:\t.*\n?)+)", section)}


def docs_agree():
    with Scratch() as scratch:
        man = open(os.path.join(SOURCE, "man", "ostrel-ctl.1.scd"), encoding="utf-8").read()
        readme = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
        scripts = " ".join(readme.split("\n## Scripts\n", 1)[1].split("\n## ", 1)[0].split())
        overview = exit_statuses_agree.help_statuses(expect(scratch.ctl("--help"), 0).stdout)
        problems = exit_statuses_agree.disagreements(overview, "ostrel-ctl --help", scd_exit_statuses(man),
                                                     "the man page")
        told = re.search(r"its exit status says how it went: (.*?)\. `", scripts).group(1)
        problems += exit_statuses_agree.disagreements(overview, "ostrel-ctl --help",
                                                      exit_statuses_agree.phrases(told.replace("`", "")), "README")
        for command in ("ports", "sites", "tune", "status"):
            page = expect(scratch.ctl(command, "--help"), 0).stdout
            statuses = exit_statuses_agree.help_statuses(page)
            unknown = set(statuses) - set(overview)
            if unknown:
                problems.append("%s --help has exit statuses %s that ostrel-ctl --help has not" % (command, unknown))
            for key in JSON_KEYS.get(command, []):
                if not re.search(r"\b%s\b" % key, page):
                    problems.append("%s --help does not name the JSON key %s" % (command, key))
                if "*%s*" % key not in man:
                    problems.append("the man page does not name the JSON key %s of %s" % (key, command))
        assert not problems, "\n".join(problems)


def man_example():
    """The man page's example of a tune and a check for the lock, as written."""
    man = open(os.path.join(SOURCE, "man", "ostrel-ctl.1.scd"), encoding="utf-8").read()
    script = man.split("Tune to a station and check that it locks", 1)[1].split("```\n", 2)[1]
    assert "tune site Helgoland" in script, script
    with Scratch() as scratch:
        scratch.make_prefix()
        scratch.sim("--port", "COM1:")
        scratch.env["PATH"] = os.path.dirname(CTL) + os.pathsep + os.environ["PATH"]
        result = subprocess.run(["sh", "-c", script], cwd=scratch.root, env=scratch.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=120)
        assert result.returncode == 0 and result.stdout.endswith("\ntrue\n"), (result.returncode, result.stdout, result.stderr)


if __name__ == "__main__":
    CTL, SIM, OSTREL, EVENT, scenario = sys.argv[1:6]
    ctl_test.CTL, ctl_test.SIM, ctl_test.OSTREL = CTL, SIM, OSTREL
    {
        "published_once": published_once,
        "closed_pipe": closed_pipe,
        "receiver_falls_silent": receiver_falls_silent,
        "tune_output": tune_output,
        "event_other_user": event_other_user,
        "docs_agree": docs_agree,
        "man_example": man_example,
    }[scenario]()
    print("passed")
