#!/usr/bin/env python3
"""Writes DGPSSitePositions.tsv, the positions of the bundled catalogue's sites.

Use:
    python3 data/make_site_positions.py data/beacon-almanac.tsv data/catalogue_corrections.tsv \\
        data/DGPSSites.csv > data/DGPSSitePositions.tsv

The almanac's position column holds WKT, "POINT (lon lat)" in degrees; the
corrections table mends a wrong one or says it is unknown (then the site has
no position rather than a wrong one). A site of the catalogue is matched to
the almanac row that gives the same line of the catalogue (make_catalogue.py),
so country, name and frequency agree exactly as the site file has them;
station ids are not unique and take no part. The output is tab-separated
UTF-8 with LF line ends and a header line:

    country  beacon  frequency_hz  latitude  longitude

in the catalogue's order, one line per site that has a position. The site-file
reader never reads this file; ostrel-ctl ranks sites by distance with it.
A summary goes to standard error.
"""
import sys

from make_catalogue import Corrections, catalogue, read_almanac

COLUMNS = ("country", "beacon", "frequency_hz", "latitude", "longitude")


def site_key(line):
    """Country, name and frequency in Hz of a site-file line."""
    fields = line.split(",")
    return fields[1], fields[2], fields[4]


def main(arguments):
    if len(arguments) != 4:
        sys.stderr.write("usage: make_site_positions.py ALMANAC.tsv CORRECTIONS.tsv DGPSSites.csv"
                         " > DGPSSitePositions.tsv\n")
        return 2
    entries = catalogue(read_almanac(arguments[1]), Corrections(arguments[2]))
    with open(arguments[3], encoding="utf-8", newline="") as sites_file:
        sites = [line.rstrip("\n") for line in sites_file if line.strip()]

    positions = {}
    for entry in entries:
        if entry.line and entry.position:
            positions.setdefault(site_key(entry.line), entry.position)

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
