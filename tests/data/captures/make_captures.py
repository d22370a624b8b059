"""Makes the regression captures again: each of the simulator's faults
recorded by ostrel-ctl capture (NAME.capture), and what status reads from
its replay (NAME.expected, one JSON object a line, times left out). Read
the expected readings through before committing them: they are what the
replay test holds the programs to.

    make_captures.py OSTREL_CTL OSTREL_SIM [NAME]...
"""

import json
import os
import subprocess
import sys

from replay_readings import CAPTURES, HERE, Prefix, replay


def record(ctl, sim, name):
    options, seconds, _ = CAPTURES[name]
    capture = os.path.join(HERE, name + ".capture")
    with Prefix() as prefix:
        prefix.start_sim(sim, "--seed", "7", "--search-seconds", "1", "--sites", os.path.join(HERE, "sites.csv"),
                         "--station", "762", *options)
        subprocess.run([ctl, "tune", "auto"], env=prefix.env, check=True, stdout=subprocess.DEVNULL)
        made = subprocess.run([ctl, "capture", "--seconds", str(seconds), "--output", capture], env=prefix.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if made.returncode != 0:
            print("%s: %s" % (name, made.stderr.strip()))
    readings, status, error = replay(ctl, sim, capture)
    with open(os.path.join(HERE, name + ".expected"), "w", encoding="utf-8") as out:
        for reading in readings:
            out.write(json.dumps(reading) + "\n")
    print("%s: %d readings, status exit %d: %s" % (name, len(readings), status, error.strip()))


if __name__ == "__main__":
    ctl, sim = sys.argv[1:3]
    for name in sys.argv[3:] or CAPTURES:
        record(os.path.abspath(ctl), os.path.abspath(sim), name)
