#!/usr/bin/env python3
"""Writes DGPSSitePositions.tsv, the positions of the bundled catalogue's sites.

Use:
    python3 data/make_site_positions.py beacon-facts.tsv data/DGPSSites.csv \\
        > data/DGPSSitePositions.tsv

The almanac's position column holds WKT, "POINT (lon lat)" in degrees. A site
of the catalogue is matched to the almanac row that gives the same line of
the catalogue (make_catalogue.py), so country, name and frequency agree
exactly as the site file has them; station ids are not unique and take no
part. The output is tab-separated UTF-8 with LF line ends and a header line:

    country  beacon  frequency_hz  latitude  longitude

in the catalogue's order, one line per site that has a position. The site-file
reader never reads this file; ostrel-ctl ranks sites by distance with it.
A summary goes to standard error.
"""
import re
import sys

from make_catalogue import read_almanac, site_line

POINT = re.compile(r"^\s*POINT\s*\(\s*(-?\d+(?:\.\d+)?)\s+(-?\d+(?:\.\d+)?)\s*\)\s*$")
COLUMNS = ("country", "beacon", "frequency_hz", "latitude", "longitude")


def position(text):
    """(latitude, longitude) of a WKT point, or None when there is none."""
    found = POINT.match(text or "")
    if not found:
        return None
    longitude, latitude = found.group(1), found.group(2)
    if not (-90 <= float(latitude) <= 90 and -180 <= float(longitude) <= 180):
        return None
    return latitude, longitude


def site_key(line):
    """Country, name and frequency in Hz of a site-file line."""
    fields = line.split(",")
    return fields[1], fields[2], fields[4]


def main(arguments):
    if len(arguments) != 3:
        sys.stderr.write("usage: make_site_positions.py ALMANAC.tsv DGPSSites.csv > DGPSSitePositions.tsv\n")
        return 2
    rows = read_almanac(arguments[1])
    with open(arguments[2], encoding="utf-8", newline="") as catalogue:
        sites = [line.rstrip("\n") for line in catalogue if line.strip()]

    positions = {}
    for row in rows:
        line = site_line(row)
        point = position(row.get("position_wkt", ""))
        if line and point:
            positions.setdefault(site_key(line), point)

    out = sys.stdout.buffer
    out.write(("\t".join(COLUMNS) + "\n").encode("utf-8"))
    written = 0
    for line in sites:
        key = site_key(line)
        if key in positions:
            out.write(("\t".join(key + positions[key]) + "\n").encode("utf-8"))
            written += 1
    sys.stderr.write(f"{written} of {len(sites)} sites have a position\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
