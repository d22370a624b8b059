"""Every program's command line: --help and --version answer on standard
output with status 0; anything else is one line on standard error and status
2. Then the reasons `ostrel` gives when it cannot draw the sheet.

    command_line_test.py VERSION PROGRAM...
"""

import os
import pty
import subprocess
import sys
import tempfile

FAILURES = []


def check(legend, condition, detail=""):
    if not condition:
        FAILURES.append("%s: %s" % (legend, detail))


def run(program, *args, **kwargs):
    return subprocess.run([program, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=20, **kwargs)


def command_lines(version, program):
    name = os.path.basename(program)
    done = run(program, "--help")
    check(name + " --help", done.returncode == 0 and "--version" in done.stdout and not done.stderr,
          repr(done))
    done = run(program, "--version")
    check(name + " --version", done.returncode == 0 and done.stdout == "%s %s\n" % (name, version), repr(done))
    for legend, args in (("unknown option", ["--bogus"]), ("short option", ["-x"]),
                         ("option with a value", ["--version=2"])):
        done = run(program, *args)
        lines = done.stderr.splitlines()
        check("%s %s" % (name, legend),
              done.returncode == 2 and len(lines) == 1 and lines[0].startswith(name + ": ") and not done.stdout,
              repr(done))


def in_pty(program, env):
    """Runs program on a fresh pseudo-terminal; its output and exit status."""
    pid, master = pty.fork()
    if pid == 0:
        os.execve(program, [program], env)
    output = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    _, status = os.waitpid(pid, 0)
    return output.decode("utf-8", "replace"), os.waitstatus_to_exitcode(status)


def needs_terminal(ostrel):
    with tempfile.TemporaryDirectory(prefix="ostrel-cli-") as prefix:
        env = dict(os.environ, OSTREL_PREFIX=prefix)
        env.pop("OSTREL_DEBUG_LOG", None)
        done = run(ostrel, env=env)
        check("ostrel with no terminal", done.returncode == 1 and "not a pipe or a file" in done.stderr
              and "needs a terminal" in done.stderr, repr(done))
        with open(os.path.join(prefix, "out"), "w") as out:
            done = subprocess.run([ostrel], stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                                  text=True, timeout=20, env=env)
        check("ostrel writing into a file", done.returncode == 1 and "not a pipe or a file" in done.stderr,
              repr(done))
        for term, reason in (("bogus-terminal", "does not know"), ("dumb", "too limited")):
            output, status = in_pty(ostrel, dict(env, TERM=term))
            check("ostrel with TERM=" + term, status == 1 and reason in output and "TERM=" + term in output,
                  repr((output, status)))
        check("no settings written", not os.path.exists(os.path.join(prefix, "registry.reg")))


if __name__ == "__main__":
    version, programs = sys.argv[1], sys.argv[2:]
    for program in programs:
        command_lines(version, program)
    needs_terminal(next(p for p in programs if os.path.basename(p) == "ostrel"))
    for failure in FAILURES:
        print("FAILED", failure)
    print("%d failed" % len(FAILURES))
    sys.exit(1 if FAILURES else 0)
