#!/usr/bin/env python3
"""Writes the bundled site file DGPSSites.csv from a beacon almanac and its corrections.

Use:
    python3 data/make_catalogue.py data/beacon-almanac.tsv data/catalogue_corrections.tsv \\
        --about data/DGPSSitesAbout.tsv > data/DGPSSites.csv

The almanac is tab-separated with a header line naming at least the columns
region, country, station, frequency_khz, bit_rate_bps, reference_station_id,
transmitting_station_id and status. The output is the site-file format: one
line per station, seven comma-separated fields with no quoting and no header
line, UTF-8, LF line ends:

    region,country,station,bit rate,frequency in Hz,station id,second station id

Kept: stations that are "Operational" or "On trial", whose service had not
ended by the day the corrections were checked, and that send in the band the
receiver tunes (283.5 to 325.0 kHz) at a known, non-zero bit rate below 256.
The corrections table (see its head) renames countries and stations, moves
stations to another region, mends positions and names the services that
ended; station ids, frequencies and rates are the almanac's. Names lose their
commas (the format has no quoting) and any line break. The first station id
is the reference station id, which the receiver reports; where only the
transmitting id is known it stands first, so the site can still be found by
the id shown for it. A missing id is written as 0. The almanac's order of
lines is kept.

--about writes what the programs carry beside the catalogue, tab-separated:
    checked  DATE                                  the day the facts were checked
    ended    COUNTRY  STATION  DATE  COUNT  SOURCE  a service left out (STATION empty: all)
    alias    OLD COUNTRY  COUNTRY                   a country's earlier name
    rename   REGION COUNTRY STATION (earlier)  REGION COUNTRY STATION (now)
A summary goes to standard error.
"""
import collections
import csv
import decimal
import re
import sys

KEPT_STATUS = {"Operational", "On trial"}
LOWEST_KHZ = decimal.Decimal("283.5")
HIGHEST_KHZ = decimal.Decimal("325.0")
FIELD_LIMIT = 255  # bytes a field of the site file may hold
KINDS = {"checked", "country", "station", "region", "position", "ended"}


def clean_name(text):
    """A name as one field: no comma, no line break, single spaces."""
    text = re.sub(r"\s*,\s*", " ", text)
    text = re.sub(r"\s+", " ", text)
    return text.strip()


def station_ids(row):
    reference = row["reference_station_id"].strip()
    transmitting = row["transmitting_station_id"].strip()
    ids = [int(value) for value in (reference, transmitting) if value.isdigit()]
    ids = [value for value in ids if 0 < value < 65536]
    first = ids[0] if ids else 0
    second = ids[1] if len(ids) > 1 else 0
    return first, second


def site_line(row):
    """The site-file line of one almanac row, or None when it is unusable."""
    if row["status"].strip() not in KEPT_STATUS:
        return None
    try:
        khz = decimal.Decimal(row["frequency_khz"].strip())
    except decimal.InvalidOperation:
        return None
    if not LOWEST_KHZ <= khz <= HIGHEST_KHZ:
        return None
    rate = row["bit_rate_bps"].strip()
    if not rate.isdigit() or not 0 < int(rate) < 256:
        return None
    hertz = int((khz * 1000).to_integral_value())
    names = [clean_name(row[column]) for column in ("region", "country", "station")]
    if any(len(name.encode("utf-8")) > FIELD_LIMIT for name in names):
        return None
    first, second = station_ids(row)
    return ",".join(names + [str(int(rate)), str(hertz), str(first), str(second)])


def read_table(path):
    """A tab-separated table's rows as dictionaries by column name; '#' lines are comments."""
    with open(path, encoding="utf-8", newline="") as table:
        numbered = [(number, line) for number, line in enumerate(table, start=1) if not line.startswith("#")]
    rows = list(csv.DictReader((line for _, line in numbered), delimiter="\t", quoting=csv.QUOTE_NONE))
    for row, (number, _) in zip(rows, numbered[1:]):
        row["line_number"] = number
    return rows


def read_almanac(path):
    return read_table(path)


class Corrections:
    """The corrections table, looked up by the almanac's own names."""

    def __init__(self, path):
        self.checked = None
        self.countries, self.stations, self.regions, self.positions = {}, {}, {}, {}
        self.ended = []
        self.used = set()
        for entry in read_table(path):
            number = entry["line_number"]
            kind = entry["kind"].strip()
            if kind not in KINDS:
                raise SystemExit(f"{path}: line {number}: unknown kind {kind!r}")
            if not entry["source"].strip():
                raise SystemExit(f"{path}: line {number}: no source")
            key = (entry["country"], entry["station"], entry["frequency_khz"])
            if kind == "checked":
                self.checked = entry["value"]
            elif kind == "country":
                self.countries[entry["country"]] = (entry["value"], number)
            elif kind == "station":
                self.stations[key] = (entry["value"], number)
            elif kind == "region":
                self.regions[key] = (entry["value"], number)
            elif kind == "position":
                self.positions[key] = (entry["value"], number)
            else:
                self.ended.append(dict(entry, number=number))
        if not self.checked:
            raise SystemExit(f"{path}: no 'checked' line")

    def find(self, table, row):
        """The correction of one row in table, most specific first, or None."""
        for key in ((row["country"], row["station"], row["frequency_khz"]), (row["country"], row["station"], "")):
            if key in table:
                value, number = table[key]
                self.used.add(number)
                return value
        return None

    def ended_service(self, row):
        """The ended service a row belongs to (ended on or before the checked day), or None."""
        for service in self.ended:
            if service["country"] == row["country"] and service["station"] in ("", row["station"]):
                if service["value"] <= self.checked:
                    self.used.add(service["number"])
                    return service
        return None

    def corrected(self, row):
        fixed = dict(row)
        if (country := self.countries.get(row["country"])) is not None:
            self.used.add(country[1])
            fixed["country"] = country[0]
        for column, table in (("station", self.stations), ("region", self.regions)):
            if (value := self.find(table, row)) is not None:
                fixed[column] = value
        return fixed

    def unused(self):
        every = set(number for _, number in self.countries.values())
        for table in (self.stations, self.regions, self.positions):
            every |= set(number for _, number in table.values())
        every |= set(service["number"] for service in self.ended)
        return sorted(every - self.used)


POINT = re.compile(r"^\s*POINT\s*\(\s*(-?\d+(?:\.\d+)?)\s+(-?\d+(?:\.\d+)?)\s*\)\s*$")


def almanac_position(text):
    """(latitude, longitude) of a WKT point "POINT (lon lat)", or None when there is none."""
    found = POINT.match(text or "")
    if not found:
        return None
    longitude, latitude = found.group(1), found.group(2)
    if not (-90 <= float(latitude) <= 90 and -180 <= float(longitude) <= 180):
        return None
    return latitude, longitude


def position(row, corrections):
    mended = corrections.find(corrections.positions, row)
    if mended is None:
        return almanac_position(row.get("position_wkt", ""))
    if mended == "unknown":
        return None
    latitude, longitude = mended.split()
    return latitude, longitude


Entry = collections.namedtuple("Entry", "row earlier line position ended")


def catalogue(rows, corrections):
    """Every usable almanac row: the line earlier releases wrote, the line now
    (None when its service ended) and its position."""
    entries = []
    for row in rows:
        earlier = site_line(row)
        if not earlier:
            continue
        ended = corrections.ended_service(row)
        fixed = corrections.corrected(row)
        line = None if ended else site_line(fixed)
        entries.append(Entry(row, earlier, line, position(row, corrections), ended))
    return entries


def about_lines(entries, corrections):
    yield ["checked", corrections.checked]
    services = collections.OrderedDict()
    for entry in entries:
        if entry.ended:
            key = entry.ended["number"]
            fixed = corrections.corrected(entry.row)
            station = clean_name(fixed["station"]) if entry.ended["station"] else ""
            services.setdefault(key, [entry.ended, clean_name(fixed["country"]), station, 0])[3] += 1
    for service, country, station, count in services.values():
        yield ["ended", country, station, service["value"], str(count), service["source"]]
    for old, (new, _) in sorted(corrections.countries.items()):
        if clean_name(old) != new:
            yield ["alias", clean_name(old), new]
    renames = {}
    for entry in entries:
        if entry.line:
            before = tuple(entry.earlier.split(",")[:3])
            after = tuple(entry.line.split(",")[:3])
            if before != after and renames.setdefault(before, after) != after:
                raise SystemExit(f"{before} would be renamed two ways")
    for before, after in renames.items():
        yield ["rename", *before, *after]


def main(arguments):
    about = None
    if len(arguments) == 5 and arguments[3] == "--about":
        about = arguments[4]
    elif len(arguments) != 3:
        sys.stderr.write("usage: make_catalogue.py ALMANAC.tsv CORRECTIONS.tsv [--about ABOUT.tsv] > DGPSSites.csv\n")
        return 2
    rows = read_almanac(arguments[1])
    corrections = Corrections(arguments[2])
    entries = catalogue(rows, corrections)
    lines = [entry.line for entry in entries if entry.line]
    out = sys.stdout.buffer
    for line in lines:
        out.write(line.encode("utf-8") + b"\n")
    if about:
        with open(about, "w", encoding="utf-8", newline="\n") as file:
            for fields in about_lines(entries, corrections):
                file.write("\t".join(fields) + "\n")
    unused = corrections.unused()
    if unused:
        sys.stderr.write(f"corrections on lines {unused} match no usable station\n")
        return 1
    regions = collections.Counter(line.split(",", 1)[0] for line in lines)
    summary = ", ".join(f"{name} {count}" for name, count in sorted(regions.items()))
    left = sum(1 for entry in entries if entry.ended)
    sys.stderr.write(f"{len(lines)} of {len(rows)} stations kept, {left} of ended services left out; "
                     f"{len(regions)} regions: {summary}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
