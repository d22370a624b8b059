"""The exit statuses a program's --help lists against its man page's EXIT
STATUS section: the same numbers, and every word of the help's phrase for a
status (four letters or more) in the man page's text for it.

    HELP=... MAN=... PAGE=... exit_statuses_agree.py   (from check_man_page.sh)

Also imported by the ostrel-ctl documentation test, which holds the README
to the same rule.
"""

import os
import re
import sys


def words(text):
    return {word for word in re.findall(r"[a-z]+", text.lower()) if len(word) >= 4}


def help_statuses(text):
    """{status: phrase} from "EXIT STATUS" (or "Exit status:") up to a blank line."""
    found = re.search(r"(?:^|\n)\s*(?:EXIT STATUS\n|Exit status:)(.*?)(?:\n\s*\n|$)", text, re.S)
    if not found:
        return {}
    return phrases(" ".join(found.group(1).split()))


def phrases(text):
    """{status: phrase} of "0 done, 1 it failed (why), 2 bad usage"."""
    parts = re.split(r"(?:^|,\s*)(\d)\s+(?=[a-z(])", text)
    return {int(parts[i]): parts[i + 1].strip(" .,") for i in range(1, len(parts) - 1, 2)}


def man_statuses(text):
    """{status: description} of a rendered man page's EXIT STATUS section."""
    found = re.search(r"\nEXIT STATUS\n(.*?)\n(?=[A-Z][A-Z ]+\n)", text, re.S)
    if not found:
        return {}
    statuses = {}
    current = None
    for line in found.group(1).splitlines():
        number = re.fullmatch(r"\s+(\d+)\s*", line)
        if number:
            current = int(number.group(1))
            statuses[current] = ""
        elif current is not None:
            statuses[current] += " " + line.strip()
    return statuses


def disagreements(told, where, reference, reference_name):
    """What in told (a {status: phrase}) the reference does not say."""
    problems = []
    if set(told) != set(reference):
        problems.append("%s lists exit statuses %s, %s %s" % (where, sorted(told), reference_name, sorted(reference)))
    for status, phrase in told.items():
        missing = words(phrase) - words(reference.get(status, ""))
        if missing:
            problems.append("%s says of exit %d '%s'; %s does not say %s" %
                            (where, status, phrase, reference_name, ", ".join(sorted(missing))))
    return problems


if __name__ == "__main__":
    told = help_statuses(os.environ["HELP"])
    if told:
        problems = disagreements(told, "--help", man_statuses(os.environ["MAN"]), os.environ["PAGE"])
        for problem in problems:
            print(problem, file=sys.stderr)
        sys.exit(1 if problems else 0)
