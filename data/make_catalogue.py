#!/usr/bin/env python3
"""Writes the bundled site file DGPSSites.csv from a beacon almanac.

Use:
    python3 data/make_catalogue.py beacon-facts.tsv > data/DGPSSites.csv

The almanac is tab-separated with a header line naming at least the columns
region, country, station, frequency_khz, bit_rate_bps, reference_station_id,
transmitting_station_id and status. The output is the site-file format: one
line per station, seven comma-separated fields with no quoting and no header
line, UTF-8, LF line ends:

    region,country,station,bit rate,frequency in Hz,station id,second station id

Kept: stations that are "Operational" or "On trial" and send in the band the
receiver tunes (283.5 to 325.0 kHz) at a known, non-zero bit rate below 256.
Names lose their commas (the format has no quoting) and any line break.
The first station id is the reference station id, which the receiver reports;
where only the transmitting id is known it stands first, so the site can
still be found by the id shown for it. A missing id is written as 0. The
almanac's order of lines is kept. A summary goes to standard error.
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


def read_almanac(path):
    """The almanac's rows as dictionaries by column name."""
    with open(path, encoding="utf-8", newline="") as almanac:
        return list(csv.DictReader(almanac, delimiter="\t"))


def main(arguments):
    if len(arguments) != 2:
        sys.stderr.write("usage: make_catalogue.py ALMANAC.tsv > DGPSSites.csv\n")
        return 2
    rows = read_almanac(arguments[1])
    lines = [line for line in map(site_line, rows) if line]
    out = sys.stdout.buffer
    for line in lines:
        out.write(line.encode("utf-8") + b"\n")
    regions = collections.Counter(line.split(",", 1)[0] for line in lines)
    summary = ", ".join(f"{name} {count}" for name, count in sorted(regions.items()))
    sys.stderr.write(f"{len(lines)} of {len(rows)} stations kept; {len(regions)} regions: {summary}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
