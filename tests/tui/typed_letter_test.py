"""A typed letter in the Tune page's lists finds a name whatever its accent
or letter case: "a" finds "Åland", "o" finds "Österreich" as it finds "Oman".

    typed_letter_test.py OSTREL OSTREL_SIM
"""

import os
import re
import sys
import time

from tui_session import OstrelSession, open_port

SITES = """Europe,Denmark,Skagen,100,296500,451,452
Europe,Åland,Mariehamn,100,300000,1,2
Europe,Österreich,Wien,100,301000,3,4
Europe,Oman,Ras Al Hadd,100,302000,5,6
"""


def put_sites(session):
    with open(os.path.join(session.prefix, "MyDevice", "DGPSSites.csv"), "w", encoding="utf-8") as file:
        file.write(SITES)


def box(session, label):
    found = re.search(label + r":\s+\[(.*?)\s*v\]", session.screen())
    return found.group(1).strip() if found else None


def main(ostrel, sim):
    with OstrelSession(ostrel, sim, setup=lambda s: (os.makedirs(os.path.join(s.prefix, "MyDevice"),
                                                                 exist_ok=True), put_sites(s))) as session:
        open_port(session)
        session.keys("F2")
        session.wait_for("Tune Automatically")
        session.keys("Tab", "Tab", "Space")  # past "Tune by Frequency:" (its lists are off) to "Tune by Site:"
        session.wait_for("(*) Tune by Site:")
        session.keys("Tab", "e")
        session.wait_for("[Europe")
        session.keys("Tab", "a")
        session.wait_for("[\u00c5land")
        seen = []
        for _ in range(2):  # a capital O, then a small one: both names, each once
            session.keys("O" if not seen else "o")
            for _ in range(200):
                shown = box(session, "Country")
                if shown in ("Oman", "\u00d6sterreich") and shown not in seen:
                    break
                time.sleep(0.02)
            assert shown in ("Oman", "\u00d6sterreich") and shown not in seen, (seen, session.screen())
            seen.append(shown)
        session.keys("d")
        session.wait_for("[Denmark")


if __name__ == "__main__":
    main(*sys.argv[1:3])
    print("passed")
