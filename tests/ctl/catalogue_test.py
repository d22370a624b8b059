"""The bundled catalogue and what users see of it, from the outside:

    catalogue_test.py DATA_DIR OSTREL_CTL OSTREL SCENARIO

generated   the files in data/ are what the scripts make of the almanac and
            the corrections, and every correction holds in them
queries     names as people type them, earlier country names, exit 3
passed_over a site file with no site is passed over, and said so
report      ostrel-ctl catalogue: the file loaded, the bundled one's date and
            what it leaves out, an earlier copy to be replaced
upgrade     a prefix of an earlier release gets the new catalogue at start;
            an edited copy is kept; readers meanwhile see a whole file
"""

import csv
import hashlib
import json
import math
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DATA, CTL, OSTREL, SCENARIO = sys.argv[1:5]
sys.path.insert(0, DATA)
import make_catalogue  # noqa: E402

ALMANAC = os.path.join(DATA, "beacon-almanac.tsv")
CORRECTIONS = os.path.join(DATA, "catalogue_corrections.tsv")
ENDED = {"Canada", "Norway", "Kingdom of Norway", "Puerto Rico"}


def read(path, mode="rb"):
    with open(path, mode) as file:
        return file.read()


def run(*command, env=None, check=True):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    if check:
        assert result.returncode == 0, (command, result.returncode, result.stderr.decode())
    return result


def distance_km(a, b):
    (lat1, lon1), (lat2, lon2) = [(math.radians(float(x)), math.radians(float(y))) for x, y in (a, b)]
    h = math.sin((lat2 - lat1) / 2) ** 2 + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2
    return 2 * 6371.0 * math.asin(math.sqrt(h))


def earlier_catalogue():
    """The catalogue the earlier releases bundled: the almanac without corrections."""
    scratch = tempfile.mkdtemp(prefix="ostrel-catalogue-")
    try:
        none = os.path.join(scratch, "none.tsv")
        with open(none, "w", encoding="utf-8") as file:
            file.write("kind\tregion\tcountry\tstation\tfrequency_khz\tvalue\tsource\n"
                       "checked\t\t\t\t\t2014-11-30\tno corrections\n")
        return run(sys.executable, os.path.join(DATA, "make_catalogue.py"), ALMANAC, none).stdout
    finally:
        shutil.rmtree(scratch)


def earlier_hashes():
    return {line.split()[0] for line in read(os.path.join(DATA, "earlier_catalogues.sha256"), "r").splitlines()
            if line and not line.startswith("#")}


# --- generated -------------------------------------------------------------------

def generated():
    scratch = tempfile.mkdtemp(prefix="ostrel-catalogue-")
    try:
        about = os.path.join(scratch, "about.tsv")
        sites = run(sys.executable, os.path.join(DATA, "make_catalogue.py"), ALMANAC, CORRECTIONS,
                    "--about", about).stdout
        assert sites == read(os.path.join(DATA, "DGPSSites.csv")), "DGPSSites.csv is not what the script makes"
        assert read(about) == read(os.path.join(DATA, "DGPSSitesAbout.tsv")), "DGPSSitesAbout.tsv differs"
        csv_path = os.path.join(scratch, "sites.csv")
        with open(csv_path, "wb") as file:
            file.write(sites)
        positions = run(sys.executable, os.path.join(DATA, "make_site_positions.py"), ALMANAC, CORRECTIONS,
                        csv_path).stdout
        assert positions == read(os.path.join(DATA, "DGPSSitePositions.tsv")), "DGPSSitePositions.tsv differs"
    finally:
        shutil.rmtree(scratch)

    text = sites.decode("utf-8")
    assert text.endswith("\n") and "\r" not in text
    lines = text.splitlines()
    rows = [line.split(",") for line in lines]
    assert all(len(row) == 7 for row in rows), "seven fields a line, no quoting"
    assert rows[0][0] != "region" and all(row[3].isdigit() and row[4].isdigit() for row in rows), "no header"
    assert "\u03b2" not in text and "\u2019" not in text
    assert len(rows) == 211, len(rows)
    assert not [row for row in rows if row[1] in ENDED or row[2] in ("Isabela", "Isabella PR")]

    corrections = [row for row in make_catalogue.read_table(CORRECTIONS)]
    # Misspelt and run-together names are gone; each correction's name is there.
    names = {row[2] for row in rows}
    countries = {row[1] for row in rows}
    kept = lambda entry: entry["country"] not in ("Canada", "Puerto Rico", "Kingdom of Norway")  # noqa: E731
    for entry in corrections:
        if entry["kind"] == "station" and kept(entry):
            assert entry["value"] in names, entry["value"]
            assert make_catalogue.clean_name(entry["station"]) not in names, entry["station"]
        if entry["kind"] == "country" and kept(entry):
            assert entry["value"] in countries and entry["country"] not in countries, entry
    # Stations moved to Asia.
    moved = {entry["station"] for entry in corrections if entry["kind"] == "region"}
    assert len(moved) == 16
    by_station = {}
    almanac = make_catalogue.read_almanac(ALMANAC)
    fixer = make_catalogue.Corrections(CORRECTIONS)
    for entry in make_catalogue.catalogue(almanac, fixer):
        if entry.line:
            by_station.setdefault(entry.row["station"], []).append(entry.line.split(","))
    for station in moved:
        assert all(row[0] == "Asia" for row in by_station[station]), station

    # Ids, frequencies and rates are the almanac's, line for line.
    earlier = [line.split(",") for line in earlier_catalogue().decode("utf-8").splitlines()]
    now = {(row[3], row[4], row[5], row[6]) for row in rows}
    left = [row for row in earlier if (row[3], row[4], row[5], row[6]) not in now]
    assert len(left) == 33 and all(row[1] in ENDED or row[2] == "Isabella PR" for row in left), left
    assert [tuple(row[3:]) for row in earlier if row not in left] == [tuple(row[3:]) for row in rows]

    # Positions: each corrected one within 50 km of the table's, the unknown ones absent.
    placed = {}
    with open(os.path.join(DATA, "DGPSSitePositions.tsv"), encoding="utf-8") as file:
        for line in csv.DictReader(file, delimiter="\t"):
            placed[line["beacon"]] = (line["latitude"], line["longitude"])
    for entry in corrections:
        if entry["kind"] != "position":
            continue
        name = by_station[entry["station"]][0][2]
        if entry["value"] == "unknown":
            assert name not in placed, name
        else:
            assert distance_km(placed[name], entry["value"].split()) < 50, (name, placed[name])
    # Within 50 km of the places the checked facts give.
    facts = {"Bahrain": (26.1, 50.65), "Bintulu": (3.18, 113.0), "Da Nang": (16.1, 108.2), "Quseir": (26.1, 34.27),
             "Agigea": (44.1, 28.6)}
    for name, place in facts.items():
        assert distance_km(placed[name], place) < 50, (name, placed[name])

    # Every catalogue this repository bundled before is known by its hash.
    hashes = earlier_hashes()
    assert hashlib.sha256(earlier_catalogue()).hexdigest() in hashes
    fixture = os.path.join(os.path.dirname(DATA), "tests", "unit", "app", "catalogue_ac86a8b.csv")
    assert read(fixture) == earlier_catalogue(), "the restore test's fixture is what release ac86a8b bundled"
    root = os.path.dirname(os.path.abspath(DATA))
    history = subprocess.run(["git", "-C", root, "log", "--format=%H", "--", "data/DGPSSites.csv"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    current = hashlib.sha256(read(os.path.join(DATA, "DGPSSites.csv"))).hexdigest()
    for revision in history.stdout.split() if history.returncode == 0 else []:
        shown = subprocess.run(["git", "-C", root, "show", revision + ":data/DGPSSites.csv"], stdout=subprocess.PIPE)
        if shown.returncode == 0:
            digest = hashlib.sha256(shown.stdout).hexdigest()
            assert digest in hashes or digest == current, "add %s (%s) to earlier_catalogues.sha256" % (digest,
                                                                                                       revision)


# --- queries ---------------------------------------------------------------------

class Scratch:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="ostrel-catalogue-")
        self.prefix = os.path.join(self.root, "prefix")
        self.log = os.path.join(self.root, "debug.log")
        self.env = dict(os.environ, OSTREL_PREFIX=self.prefix, LC_ALL="C.UTF-8", OSTREL_DEBUG_LOG=self.log)

    def put(self, relative, data):
        path = os.path.join(self.prefix, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.chmod(self.prefix, 0o700)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def ctl(self, *args):
        return subprocess.run([CTL, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=60)

    def sites(self, *args):
        result = self.ctl("sites", "--json", *args)
        assert result.returncode == 0, (args, result.returncode, result.stderr)
        return json.loads(result.stdout)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)


def queries():
    with Scratch() as scratch:
        german = [site["beacon"] for site in scratch.sites("--country", "germany")]
        assert len(german) == 7 and "Groß Mohrdorf" in german and "Helgoland" in german, german
        assert [site["beacon"] for site in scratch.sites("--country", "Federal Republic of Germany")] == german
        assert [site["beacon"] for site in scratch.sites("--country", "FEDERAL REPUBLIC OF GERMANY")] == german
        cases = [  # typed, what it finds
            ("goteborg", "Göteborg"), ("GROSS", "Groß Mohrdorf"), ("sao", "São Marcos"), ("klaipeda", "Klaipėda"),
            ("skardsfjara", "Skarðsfjara"), ("mantyluoto", "Mäntyluoto"), ("blavandshuk", "Blåvandshuk"),
            ("obristvi", "Obříství"), ("dziwnow", "Dziwnów"), ("makis", "Makiš"),
        ]
        for typed, beacon in cases:
            found = [site["beacon"] for site in scratch.sites("--name", typed)]
            assert beacon in found, (typed, found)
        assert scratch.sites("--region", "asia", "--country", "russia", "--name", "koshka")[0]["beacon"] == \
            "Russkaya Koshka"
        manama = scratch.sites("--near", "26.2,50.6", "--limit", "1")
        assert manama[0]["beacon"] == "Bahrain" and manama[0]["distance_km"] < 30, manama
        for args in (["--country", "Atlantis"], ["--name", "nowhere at all"], ["--region", "Antarctica"]):
            result = scratch.ctl("sites", *args)
            assert result.returncode == 3 and "nothing matched" in result.stderr and not result.stdout, result
        # A frequency the name lacks: the frequencies it has.
        result = scratch.ctl("tune", "site", "shepelevsky", "--frequency", "300.0")
        assert result.returncode == 2 and "its frequencies are 311.0, 298.5 kHz" in result.stderr, result.stderr
        # The site is found by its earlier country name; only the port is missing (exit 1, not 2).
        result = scratch.ctl("--port", "/dev/no-such-receiver", "tune", "site", "helgoland",
                             "--country", "Federal Republic of Germany")
        assert result.returncode == 1 and "no site" not in result.stderr, result.stderr
        result = scratch.ctl("tune", "site", "Atlantis")
        assert result.returncode == 2 and "no site named 'Atlantis'" in result.stderr, result.stderr


# --- passed over -----------------------------------------------------------------

def passed_over():
    bundled = read(os.path.join(DATA, "DGPSSites.csv")).decode("utf-8").splitlines()
    with Scratch() as scratch:
        scratch.put("Windows/DGPSSites.csv", b"\x00garbage\nnot,a,site\n")
        result = scratch.ctl("sites", "--json")
        assert result.returncode == 0 and len(json.loads(result.stdout)) == len(bundled), result.stderr
        assert result.stderr == "ostrel-ctl: passed over Windows/DGPSSites.csv: no site in it\n", result.stderr
        # MyDevice's empty file passed over too; Windows' own then serves.
        scratch.put("MyDevice/DGPSSites.csv", b"")
        scratch.put("Windows/DGPSSites.csv", b"Europe,Germany,Helgoland,100,298500,762,492\n")
        result = scratch.ctl("sites", "--json")
        assert [site["beacon"] for site in json.loads(result.stdout)] == ["Helgoland"], result.stdout
        assert result.stderr == "ostrel-ctl: passed over MyDevice/DGPSSites.csv: no site in it\n", result.stderr


# --- report --------------------------------------------------------------------

REPORT_KEYS = ["schema", "file", "source", "stations", "lines", "lines_passed_over", "files_passed_over", "checked",
               "left_out", "windows_copy", "replaced_at_next_start"]


def report():
    bundled = len(read(os.path.join(DATA, "DGPSSites.csv")).splitlines())
    earlier = earlier_catalogue()
    with Scratch() as scratch:
        def catalogue():
            result = scratch.ctl("catalogue", "--json")
            assert result.returncode == 0, result.stderr
            answer = json.loads(result.stdout)
            assert list(answer) == REPORT_KEYS and answer["schema"] == 1, answer
            return answer

        answer = catalogue()  # no prefix
        assert answer["source"] == "bundled" and answer["file"] is None and answer["stations"] == bundled, answer
        assert answer["checked"] == "2026-12-25" and answer["windows_copy"] == "missing"
        left = {(service["country"], service["station"]): service["stations"] for service in answer["left_out"]}
        assert left == {("Canada", None): 19, ("Norway", None): 13, ("Puerto Rico", "Isabela"): 1}, left
        assert all(service["source"] and service["ended"] <= answer["checked"] for service in answer["left_out"])
        assert not os.path.exists(scratch.prefix), "the report makes no prefix"

        scratch.put("Windows/DGPSSites.csv", earlier)
        answer = catalogue()
        assert answer["source"] == "Windows" and answer["file"] == "Windows/DGPSSites.csv", answer
        assert answer["stations"] == 244 and answer["windows_copy"] == "earlier" and answer["replaced_at_next_start"]
        text = expect_ok(scratch.ctl("catalogue"))
        assert "earlier release's catalogue: the next start of the program replaces it" in text, text

        scratch.put("Windows/DGPSSites.csv", b"garbage\n")
        answer = catalogue()
        assert answer["source"] == "bundled" and answer["windows_copy"] == "changed", answer
        assert answer["files_passed_over"] == [{"file": "Windows/DGPSSites.csv", "reason": "no site in it"}], answer

        scratch.put("MyDevice/Mine/DGPSSites.csv", b"Europe,Germany,Mine,100,300000,1,2\nnot a site\n")
        answer = catalogue()
        assert (answer["source"], answer["file"]) == ("MyDevice", "MyDevice/Mine/DGPSSites.csv"), answer
        assert (answer["stations"], answer["lines"], answer["lines_passed_over"]) == (1, 2, 1), answer
        text = expect_ok(scratch.ctl("catalogue"))
        assert text.startswith("Catalogue: MyDevice/Mine/DGPSSites.csv (your own)\nStations: 1 (2 lines, 1 passed")


def expect_ok(result):
    assert result.returncode == 0, result.stderr
    return result.stdout


# --- upgrade ---------------------------------------------------------------------

def start_ostrel(env):
    """ostrel on a terminal of its own; returns (pid, terminal)."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.environ.clear()
        os.environ.update(env, TERM="xterm-256color")
        os.execv(OSTREL, [OSTREL])
    return pid, terminal


def stop_ostrel(pid, terminal):
    os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.read(terminal, 65536)
        except OSError:
            pass
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(terminal)


def wait_until(condition, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "timed out waiting for " + what
        time.sleep(0.05)


def upgrade():
    bundled = read(os.path.join(DATA, "DGPSSites.csv"))
    earlier = earlier_catalogue()
    hashes = earlier_hashes()
    assert hashlib.sha256(earlier).hexdigest() in hashes
    # Each catalogue an earlier release bundled (the empty one of the first).
    for legend, copy in (("244 stations", earlier), ("empty", b"")):
        assert hashlib.sha256(copy).hexdigest() in hashes, legend
        with Scratch() as scratch:
            windows = scratch.put("Windows/DGPSSites.csv", copy)
            mine = scratch.put("MyDevice/Notes/DGPSSites.txt", earlier)
            pid, terminal = start_ostrel(scratch.env)
            try:
                wait_until(lambda: read(windows) == bundled, legend + ": the new catalogue in Windows/")
                record = os.path.join(scratch.prefix, "Windows", ".DGPSSites.csv.bundled")
                wait_until(lambda: os.path.exists(record), "the record of what was written")
                assert read(record, "r").strip() == hashlib.sha256(bundled).hexdigest()
            finally:
                stop_ostrel(pid, terminal)
            assert read(mine) == earlier, "MyDevice/ is never touched"

    # A copy the user changed is kept, with a debug line.
    with Scratch() as scratch:
        edited = earlier + b"Europe,Germany,My Own,100,300000,1,2\n"
        windows = scratch.put("Windows/DGPSSites.csv", edited)
        pid, terminal = start_ostrel(scratch.env)
        try:
            wait_until(lambda: os.path.exists(scratch.log) and b"kept as it is" in read(scratch.log),
                       "the debug line of a kept copy")
        finally:
            stop_ostrel(pid, terminal)
        assert read(windows) == edited

    # A copy with no site in it is kept, passed over, and the bundled one loaded.
    with Scratch() as scratch:
        windows = scratch.put("Windows/DGPSSites.csv", b"\x00garbage\n")
        pid, terminal = start_ostrel(scratch.env)
        try:
            said = lambda: os.path.exists(scratch.log) and b"loading the bundled catalogue" in read(scratch.log)  # noqa
            wait_until(said, "the bundled catalogue loaded")
            log = read(scratch.log).decode("utf-8", "replace")
            assert "no site in \\Windows\\DGPSSites.csv" in log and "file not found" not in log, log
        finally:
            stop_ostrel(pid, terminal)
        assert read(windows) == b"\x00garbage\n"

    # Readers that start while ostrel replaces the copy read a whole catalogue.
    old_count, new_count = len(earlier.splitlines()), len(bundled.splitlines())
    with Scratch() as scratch:
        for attempt in range(3):
            windows = scratch.put("Windows/DGPSSites.csv", earlier)
            readers = [subprocess.Popen([CTL, "sites", "--json"], env=scratch.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True) for _ in range(5)]
            pid, terminal = start_ostrel(scratch.env)
            readers += [subprocess.Popen([CTL, "sites", "--json"], env=scratch.env, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True) for _ in range(5)]
            try:
                counts = []
                for reader in readers:
                    out, err = reader.communicate(timeout=60)
                    assert reader.returncode == 0 and not err, (reader.returncode, err)
                    counts.append(len(json.loads(out)))
                assert set(counts) <= {old_count, new_count}, counts
                wait_until(lambda: read(windows) == bundled, "the new catalogue")
            finally:
                stop_ostrel(pid, terminal)


if __name__ == "__main__":
    {"generated": generated, "queries": queries, "passed_over": passed_over, "report": report, "upgrade": upgrade}[SCENARIO]()
    print("passed")
