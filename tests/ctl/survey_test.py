"""ostrel-ctl survey against ostrel-sim standing in Hamburg (53.55 N 9.99 E),
its commands read back from the simulator's command log.

    survey_test.py OSTREL_CTL OSTREL_SIM SCENARIO

Each scenario runs in a prefix of its own, so ctest runs them in parallel.
"""

import json
import os
import pty
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ctl_test  # noqa: E402
from ctl_test import Scratch, expect, wait_until  # noqa: E402

HAMBURG = "53.55,9.99"
STATION_KEYS = ["type", "rank", "region", "country", "beacon", "frequency_khz", "bit_rate", "station_ids",
                "distance_km", "answered", "locked", "seconds_to_lock", "strength", "snr", "heard_id", "id_matches",
                "schema"]
SUMMARY_KEYS = ["type", "candidates", "surveyed", "answered", "locked", "best", "dwell_s", "listen_s", "seconds",
                "stopped_by", "restored", "schema"]
# Saved by the program: Helgoland by site, 298.50 kHz at 100 bps.
SAVED_HELGOLAND = ('Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n'
                   '"TuneMode"=dword:00000002\n"Frequency"=dword:0000749a\n"MSK"=dword:00000064\n')
# The simulator locks 0.5 s after a tune and reports every second: a dwell of 2.5 s leaves room on
# a loaded machine for the first report, the locked one, to come late.
SHORT = ["--dwell", "2.5", "--listen", "1"]


def start_sim(scratch, *args):
    log = os.path.join(scratch.root, "commands.log")
    scratch.make_prefix()
    scratch.sim("--port", "COM1:", "--search-seconds", "0.5", "--position", HAMBURG, "--command-log", log, *args)
    return log


def tunes(log):
    with open(log, encoding="utf-8") as lines:
        return [line.split(" ", 1)[1].rstrip("\n") for line in lines if " $GPMSK," in line]


def stations(output):
    lines = [json.loads(line) for line in output.splitlines()]
    assert lines and lines[-1]["type"] == "summary", lines[-1:]
    return lines[:-1], lines[-1]


def table_rows(output):
    lines = output.splitlines()
    assert lines and lines[0].split()[:3] == ["#", "BEACON", "COUNTRY"], lines[:1]
    return lines[1:]


# --- the survey of Hamburg's stations ---------------------------------------------

def ranks_near_stations():
    with Scratch() as scratch:
        log = start_sim(scratch)
        with open(os.path.join(scratch.prefix, "registry.reg"), "w", encoding="utf-8") as out:
            out.write(SAVED_HELGOLAND)
        result = expect(scratch.ctl("survey", "--near", HAMBURG, "--radius", "800", *SHORT, "--json", timeout=240), 0)
        rows, summary = stations(result.stdout)
        assert all(list(row) == STATION_KEYS and row["schema"] == 1 for row in rows), rows[0]
        assert list(summary) == SUMMARY_KEYS and summary["schema"] == 1, summary
        assert summary["candidates"] == summary["surveyed"] == len(rows) > 20, summary
        assert summary["restored"] and summary["stopped_by"] is None and summary["best"] == "Zeven", summary
        assert [row["rank"] for row in rows] == list(range(1, len(rows) + 1))
        assert all(row["distance_km"] <= 800 for row in rows)
        by_name = {row["beacon"]: row for row in rows}
        # The nearest German stations come first, locked on themselves.
        assert [row["beacon"] for row in rows[:2]] == ["Zeven", "Helgoland"], [row["beacon"] for row in rows[:4]]
        assert by_name["Zeven"]["snr"] >= 20, by_name["Zeven"]  # strong within 100 km
        locked = [row for row in rows if row["locked"]]
        assert rows[:len(locked)] == locked, "locked stations are not all first"
        for row in rows:
            if row["distance_km"] < 400:
                assert row["locked"] and 0 < row["seconds_to_lock"] <= 2.5, row
            if row["distance_km"] > 600:
                assert not row["locked"] and row["heard_id"] is None and row["seconds_to_lock"] is None, row
            assert row["answered"] and row["snr"] is not None and row["strength"] is not None, row
        snrs = [row["snr"] for row in locked if row["id_matches"]]
        assert snrs == sorted(snrs, reverse=True) and min(snrs) >= 7, snrs
        # Every station locked is heard as itself, but where a nearer one sends on the same frequency and
        # rate: Groß Mohrdorf shares 308.0 kHz with Zeven, and the receiver locks the stronger.
        for row in locked:
            same_channel = [other for other in locked if other is not row and other["distance_km"] < row["distance_km"]
                            and other["frequency_khz"] == row["frequency_khz"] and other["bit_rate"] == row["bit_rate"]]
            if same_channel:
                assert row["heard_id"] in same_channel[0]["station_ids"] and row["id_matches"] is False, row
            else:
                assert row["id_matches"] is True and row["heard_id"] in row["station_ids"], row
        assert by_name["Groß Mohrdorf"]["rank"] > max(row["rank"] for row in locked if row["id_matches"])
        # Each station tuned once at its own frequency and rate, then back to the saved station.
        sent = tunes(log)
        assert len(sent) == len(rows) + 1, sent
        assert sent[0] == "$GPMSK,308.0,M,100,M,1" and sent[-1] == "$GPMSK,298.5,M,100,M,1", (sent[0], sent[-1])


def off_air():
    """Stations off the air: Helgoland's row says "no lock"; with Zeven off at 308.0 kHz, Groß Mohrdorf
    there is heard as itself, and Zeven's tune hears Groß Mohrdorf. The progress goes to a terminal."""
    with Scratch() as scratch:
        # Helgoland wherever it sends; Zeven only at 308.0 kHz; 705 at 300.0 kHz, where it does not send.
        log = start_sim(scratch, "--off", "762", "--off", "763@308.0", "--off", "705@300.0")
        controller, terminal = pty.openpty()
        process = subprocess.Popen([ctl_test.CTL, "survey", "--near", HAMBURG, "--radius", "250", *SHORT],
                                   env=scratch.env, stdout=subprocess.PIPE, stderr=terminal, text=True)
        os.close(terminal)
        output, _ = process.communicate(timeout=60)
        progress = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:
                break
            if not chunk:
                break
            progress += chunk
        os.close(controller)
        assert process.returncode == 0, (process.returncode, output, progress)
        rows = {row.split()[1]: row for row in table_rows(output)}
        assert list(rows) == ["Groß", "Blåvandshuk", "Zeven", "Helgoland"], list(rows)
        assert " locked " in rows["Groß"] and rows["Groß"].split()[-1] == "761", rows["Groß"]
        assert " locked " in rows["Blåvandshuk"] and rows["Blåvandshuk"].split()[-1] == "705", rows
        assert " locked " in rows["Zeven"] and rows["Zeven"].endswith(" 761 (another station)"), rows["Zeven"]
        assert " no lock " in rows["Helgoland"] and rows["Helgoland"].split()[-1] == "-", rows["Helgoland"]
        shown = progress.decode().replace("\r", "").splitlines()
        assert len(shown) == 4, shown
        assert re.fullmatch(r"\[1/4\] Zeven 308\.0 kHz: locked after \d\.\d s, SNR \d+, heard station 761; "
                            r"about \d+ s left", shown[0]), shown
        assert re.fullmatch(r"\[2/4\] Helgoland 298\.5 kHz: no lock, SNR \d; about \d+ s left", shown[1]), shown
        assert re.fullmatch(r"\[3/4\] Groß Mohrdorf 308\.0 kHz: locked after \d\.\d s, SNR \d+; about \d+ s left",
                            shown[2]), shown
        assert re.fullmatch(r"\[4/4\] Blåvandshuk 290\.0 kHz: locked after .*; done", shown[3]), shown
        # Nothing saved: back to the receiver's own search, as Open Port tunes then.
        assert tunes(log)[-1] == "$GPMSK,,A,,A,1", tunes(log)
        # Without a terminal, nothing but the table.
        quiet = expect(scratch.ctl("survey", "--near", HAMBURG, "--radius", "60", *SHORT), 0)
        assert quiet.stderr == "" and len(table_rows(quiet.stdout)) == 1, quiet


def country():
    """A country's stations, as the catalogue lists them, without distances; the receiver left as saved."""
    with Scratch() as scratch:
        log = start_sim(scratch)
        with open(os.path.join(scratch.prefix, "registry.reg"), "w", encoding="utf-8") as out:
            out.write(SAVED_HELGOLAND)
        result = expect(scratch.ctl("survey", "--country", "kingdom of denmark", *SHORT, "--json", timeout=60), 0)
        rows, summary = stations(result.stdout)
        assert [row["beacon"] for row in rows] == ["Blåvandshuk", "Hammerodde", "Skagen"], rows
        assert all(row["distance_km"] is None and row["locked"] and row["id_matches"] for row in rows), rows
        assert summary["candidates"] == 3 and summary["locked"] == 3 and summary["restored"], summary
        assert tunes(log) == ["$GPMSK,290.0,M,100,M,1", "$GPMSK,289.5,M,100,M,1", "$GPMSK,296.0,M,100,M,1",
                              "$GPMSK,298.5,M,100,M,1"], tunes(log)


def stopped(signal_number, status):
    """A stop in the middle: the stations done so far, the receiver tuned back, 128 + the signal."""
    with Scratch() as scratch:
        log = start_sim(scratch)
        with open(os.path.join(scratch.prefix, "registry.reg"), "w", encoding="utf-8") as out:
            out.write(SAVED_HELGOLAND)
        process = subprocess.Popen([ctl_test.CTL, "survey", "--near", HAMBURG, "--radius", "800", "--dwell", "2",
                                    "--listen", "1", "--json"], env=scratch.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        wait_until(lambda: len(tunes(log)) >= 4, 60, "the fourth station's tune")
        process.send_signal(signal_number)
        output, errors = process.communicate(timeout=15)
        assert process.returncode == status, (process.returncode, output, errors)
        rows, summary = stations(output)
        assert 3 <= len(rows) < summary["candidates"], (len(rows), summary)
        assert summary["stopped_by"] == signal.Signals(signal_number).name and summary["restored"], summary
        assert tunes(log)[-1] == "$GPMSK,298.5,M,100,M,1", tunes(log)[-3:]


def no_answer():
    """Three tunes without an acknowledgement end the survey: exit 1, the rows so far."""
    with Scratch() as scratch:
        start_sim(scratch, "--drop-acks")
        result = expect(scratch.ctl("survey", "--near", HAMBURG, "--radius", "800", *SHORT, timeout=60), 1,
                        "did not acknowledge 3 tunes in a row")
        rows = table_rows(result.stdout)
        assert len(rows) == 3 and all(" no answer " in row for row in rows), rows


def receiver_goes_away():
    """The line hangs up in the middle: exit 1 saying so, the stations done so far in the JSON."""
    with Scratch() as scratch:
        start_sim(scratch, "--disconnect-after", "4")
        result = expect(scratch.ctl("survey", "--near", HAMBURG, "--radius", "800", *SHORT, "--json", timeout=60), 1,
                        "the receiver went away (the line hung up)")
        rows, summary = stations(result.stdout)
        assert 1 <= len(rows) < summary["candidates"], (len(rows), summary)
        assert summary["stopped_by"] == "failure" and not summary["restored"], summary


def usage():
    """Its usage errors are rows of ctl_test.py's table; here what else it refuses, and its keys named."""
    with Scratch() as scratch:
        expect(scratch.ctl("survey", "--country", "Atlantis"), 3, "no station is a candidate")
        expect(scratch.ctl("survey", "--near", "0,-150", "--radius", "100"), 3, "no station is a candidate")
        expect(scratch.ctl("survey", "--country", "Germany"), 4, "the prefix %s does not exist" % scratch.prefix)
        page = expect(scratch.ctl("survey", "--help"), 0).stdout
        man = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man", "ostrel-ctl.1.scd"),
                   encoding="utf-8").read()
        survey_man = man.split("\n*survey*", 1)[1].split("\n# ", 1)[0]
        for key in STATION_KEYS + SUMMARY_KEYS:
            assert re.search(r"\b%s\b" % key, page), "survey --help does not name the key " + key
            assert "*%s*" % key in survey_man, "the man page does not name the key " + key
        assert "\n      survey " in expect(scratch.ctl("--help"), 0).stdout


def port_held():
    """While another process holds the port, the survey does not start, as tune does not."""
    with Scratch() as scratch:
        log = start_sim(scratch)
        holder = subprocess.Popen([sys.executable, "-c", ctl_test.GUI_STAND_IN,
                                   os.path.join(scratch.prefix, "dosdevices", "com1")],
                                  stdout=subprocess.PIPE, text=True)
        try:
            assert holder.stdout.readline().strip() == "holding"
            result = expect(scratch.ctl("survey", "--all", *SHORT), 1, "In use by ostrel-gui")
            assert not result.stdout and tunes(log) == [], (result.stdout, tunes(log))
        finally:
            holder.kill()
            holder.wait()


if __name__ == "__main__":
    ctl_test.CTL, ctl_test.SIM, scenario = sys.argv[1:4]
    {
        "ranks_near_stations": ranks_near_stations,
        "off_air": off_air,
        "country": country,
        "sigint": lambda: stopped(signal.SIGINT, 130),
        "sigterm": lambda: stopped(signal.SIGTERM, 143),
        "no_answer": no_answer,
        "receiver_goes_away": receiver_goes_away,
        "usage": usage,
        "port_held": port_held,
    }[scenario]()
    print("passed")
