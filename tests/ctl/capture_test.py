"""ostrel-ctl status --csv and capture, and ostrel-sim --replay, from the
outside: CSV that Python's csv reads (also under a decimal-comma locale), a
capture's bytes and the sentences it sends on a plain pty peer, and a
capture of ostrel-sim played back giving the readings it recorded.

    capture_test.py OSTREL_CTL OSTREL_SIM OSTREL SCENARIO
"""

import csv
import io
import itertools
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tui"))
import ctl_test  # noqa: E402
from ctl_test import Peer, Scratch, expect, json_lines  # noqa: E402
import locale_test  # noqa: E402

CSV_FIELDS = ["time", "station", "station_id", "frequency_khz", "bit_rate", "locked", "strength", "snr",
              "station_from"]
TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d")


def csv_readings(scratch, env):
    result = expect(scratch.ctl("status", "--follow", "--csv", "--count", "3", env=env), 0)
    rows = list(csv.reader(io.StringIO(result.stdout, newline="")))
    assert rows[0] == CSV_FIELDS and len(rows) == 4, result.stdout
    return [dict(zip(CSV_FIELDS, row)) for row in rows[1:]]


def status_csv():
    with Scratch() as scratch:
        scratch.make_prefix(ctl_test.SITE_FILE)
        scratch.sim("--port", "COM1:", "--count-strength", "--sites",
                    os.path.join(scratch.prefix, "MyDevice", "DGPSSites.csv"))
        expect(scratch.ctl("tune", "frequency", "298.5", "100"), 0)
        envs = [("C.UTF-8", scratch.env)]
        locales, reason = locale_test.make_locale(scratch.root)
        if locales:
            envs.append((locale_test.LOCALE, locale_test.german(scratch.env, locales)))
        else:
            print("no decimal-comma locale: " + reason)
        for legend, env in envs:
            rows = csv_readings(scratch, env)
            strengths = [int(row["strength"]) for row in rows]
            # One line per report: each report's strength is one more than the last.
            assert all(b - a in (1, -89) for a, b in zip(strengths, strengths[1:])), (legend, rows)
            for row in rows:
                assert TIME.fullmatch(row["time"]), (legend, row)
                assert row["frequency_khz"] == "298.5" and row["bit_rate"] == "100", (legend, row)
                assert row["locked"] in ("true", "false") and int(row["snr"]) >= 0, (legend, row)
                named = row["locked"] == "true"
                assert (row["station"], row["station_from"]) == (("Helgoland", "receiver") if named else ("", "")), row
        expect(scratch.ctl("status", "--csv", "--json"), 2, "--json and --csv are two forms of output")


def capture_wire():
    """On a plain pty: the full status asked for and withdrawn, every byte
    recorded with its time, an interrupt a normal end."""
    with Scratch() as scratch:
        peer = Peer()
        capture = subprocess.Popen([ctl_test.CTL, "--port", peer.path, "capture"], env=scratch.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        peer.read_until(b"$PCSI,1\r\n")
        sent = [b"$CRMSS,45,18,313.0,100*47\r\n", b"\x00\xff\\ end \x1b"]
        lines = ""
        for chunk in sent:
            os.write(peer.master, chunk)
            # One read each: the next goes out once this one is in the capture.
            line = ""
            while not line.startswith("t="):
                line = capture.stdout.readline().decode("ascii")
                lines += line
        capture.send_signal(signal.SIGINT)
        peer.read_until(b"$PCSI,1,0\r\n")
        out, err = capture.communicate(timeout=30)
        assert capture.returncode == 0, err
        os.close(peer.master)
        lines += out.decode("ascii")
        assert lines.startswith("# ostrel capture 1\n# date: "), lines
        assert "\n# port: %s\n" % peer.path in lines and re.search(r"\n# program: ostrel-ctl \d+\.\d+\.\d+\n", lines)
        reads = re.findall(r"^t=(\d+\.\d{3}) (.*)$", lines, re.M)
        assert [text for _, text in reads] == ["$CRMSS,45,18,313.0,100*47\\r\\n", "\\x00\\xFF\\\\ end \\x1B"], reads
        assert float(reads[0][0]) <= float(reads[1][0]), reads
        assert re.search(r"\n# end: \d+\.\d{3} stopped\n$", lines), lines


def capture_ends():
    """How a capture ends besides its time: nothing sent, the line hung up,
    a reader that goes away."""
    with Scratch() as scratch:
        peer = Peer()
        quiet = expect(scratch.ctl("--port", peer.path, "capture", "--seconds", "1"), 1, "the receiver sent nothing in")
        assert quiet.stdout.startswith("# ostrel capture 1\n") and " time up\n" in quiet.stdout, quiet.stdout
        peer.read_until(b"$PCSI,1,0\r\n")
        os.close(peer.master)

        scratch.make_prefix()
        scratch.sim("--port", "COM1:", "--disconnect-after", "3")
        expect(scratch.ctl("tune", "auto"), 0)
        path = os.path.join(scratch.root, "hangup.capture")
        expect(scratch.ctl("capture", "--output", path), 1, "COM1: the receiver went away (the line hung up)")
        text = open(path, encoding="ascii").read()
        assert "$CRMSS," in text and re.search(r"\n# end: \d+\.\d{3} hung up\n$", text), text

        # A reader that goes away (| head) is a normal end, and the full status is withdrawn.
        peer = Peer()
        head = subprocess.run("'%s' --port '%s' capture | head -1" % (ctl_test.CTL, peer.path), shell=True,
                              env=scratch.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=30)
        assert head.returncode == 0 and head.stdout == "# ostrel capture 1\n", (head.stdout, head.stderr)
        peer.read_until(b"$PCSI,1,0\r\n")
        os.close(peer.master)


def capture_replayed():
    """A capture of ostrel-sim, played back: the readings it recorded, in
    order, tunes acknowledged, and again and again with --loop."""
    with Scratch() as scratch:
        scratch.make_prefix()
        scratch.sim("--port", "COM1:", "--count-strength")
        expect(scratch.ctl("tune", "frequency", "313.0", "100"), 0)
        path = os.path.join(scratch.root, "receiver.capture")
        made = expect(scratch.ctl("capture", "--seconds", "4", "--output", path), 0).stdout
        assert re.fullmatch(r"Captured \d+ bytes in \d+ reads over 4\.\d s from COM1: to %s\.\n" % re.escape(path),
                            made), made
        text = open(path, encoding="ascii").read()
        recorded = [int(s) for s in re.findall(r"\$CRMSS,(\d+),", text)]
        assert len(recorded) >= 3 and text.endswith(" time up\n"), text
        for process in scratch.sims:
            process.send_signal(signal.SIGTERM)
            process.wait(10)

        scratch.sim("--port", "COM1:", "--replay", path, "--speed", "4", "--loop")
        # Open Port works on a replay: the tune is acknowledged.
        expect(scratch.ctl("tune", "auto"), 0, "Tuned COM1:", stream="stdout")
        played = json_lines(expect(scratch.ctl("status", "--json", "--follow", "--count", str(2 * len(recorded))), 0).stdout)
        strengths = [reading["strength"] for reading in played]
        # Played from where the capture is when status starts, and round again.
        start = recorded.index(strengths[0])
        assert strengths == (recorded[start:] + recorded * 3)[:len(strengths)], (recorded, strengths)

        # What is no capture is refused with the line that is wrong.
        bad = os.path.join(scratch.root, "bad.capture")
        with open(bad, "w", encoding="ascii") as out:
            out.write("# ostrel capture 1\nt=2.000 A\nt=1.000 B\n")
        refused = subprocess.run([ctl_test.SIM, "--replay", bad], env=scratch.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, timeout=30)
        assert refused.returncode == 1 and "bad.capture: line 3: t=1.000 is before" in refused.stderr, refused.stderr
        for arguments in (["--loop"], ["--replay", bad, "--speed", "0"], ["--replay", bad, "--speed", "1001"]):
            usage = subprocess.run([ctl_test.SIM, *arguments], env=scratch.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, timeout=30)
            assert usage.returncode == 2 and usage.stderr.count("\n") == 1, (arguments, usage.stderr)


def sim_fade():
    """--fade-after: the lock goes while the reports go on, on the same
    frequency, and comes back after --fade-seconds."""
    with Scratch() as scratch:
        scratch.make_prefix(ctl_test.SITE_FILE)
        scratch.sim("--port", "COM1:", "--sites", os.path.join(scratch.prefix, "MyDevice", "DGPSSites.csv"),
                    "--fade-after", "8", "--fade-seconds", "3")
        expect(scratch.ctl("tune", "site", "Zeven"), 0)
        readings = []
        follow = subprocess.Popen([ctl_test.CTL, "status", "--json", "--follow"], env=scratch.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # Until the lock has gone and come back, or 30 reports.
            while len(readings) < 30:
                readings.append(json.loads(follow.stdout.readline()))
                locks = [value for value, _ in itertools.groupby(r["locked"] for r in readings)]
                if locks[-3:] == [True, False, True]:
                    break
        finally:
            follow.send_signal(signal.SIGTERM)
            follow.communicate(timeout=30)
        assert locks[-3:] == [True, False, True], readings
        faded = [r for r in readings if not r["locked"]]
        assert 2 <= len(faded) <= 4, readings
        assert all(r["snr"] < 7 and r["frequency_khz"] == 308.0 and r["station"] is None for r in faded), faded
        assert readings[-1]["station"] == "Zeven", readings[-1]


def help_pages():
    with Scratch() as scratch:
        page = expect(scratch.ctl("capture", "--help"), 0).stdout
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"):
            assert "\n" + heading + "\n" in "\n" + page, "capture --help lacks " + heading
        assert "\n      capture [--seconds N] [--output FILE]\n" in expect(scratch.ctl("--help"), 0).stdout
        assert "--csv" in expect(scratch.ctl("status", "--help"), 0).stdout
        sim_help = subprocess.run([ctl_test.SIM, "--help"], stdout=subprocess.PIPE, text=True).stdout
        for option in ("--replay FILE", "--speed X", "--loop", "--fade-after S", "--fade-seconds S"):
            assert option in sim_help, option


if __name__ == "__main__":
    ctl_test.CTL, ctl_test.SIM, ctl_test.OSTREL, scenario = sys.argv[1:5]
    {
        "status_csv": status_csv,
        "capture_wire": capture_wire,
        "capture_replayed": capture_replayed,
        "capture_ends": capture_ends,
        "help_pages": help_pages,
        "sim_fade": sim_fade,
    }[scenario]()
    print("passed")
