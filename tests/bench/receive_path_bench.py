"""The receive path measured on the terminal program against ostrel-sim:

  - value age on the Status page, from the simulator's --status-log write
    time of each $CRMSS to its strength on screen, at one report a second
    and on a full line (goals: median under 0.06 s and under 0.10 s, max
    under 0.20 s);
  - wake-ups with the port open on the Status page at one report a second:
    voluntary context switches per thread over 60 s (goal: at most one per
    thread per report, about 5 a second for the process);
  - CPU over 5 minutes from /proc/PID/schedstat (goal: under 0.1 % of a core);
  - OK and Esc with the port open until the program has ended, with a
    receiver that answers, one that is silent and one that echoes every
    command (goals: under 0.4 s answering, under 4.5 s otherwise);
  - idle: wake-ups per thread with the receiver's port closed, on the
    Configure page (the reader sleeps until a port opens).

    python3 tests/bench/receive_path_bench.py build/default/tui/ostrel build/default/sim/ostrel-sim \\
        [age|wakeups|exit|idle] [--cpu-seconds N] [--run-folder tmpfs|prefix]

The run folder (status.json) is a private XDG_RUNTIME_DIR on a tmpfs, as on a
desktop, unless --run-folder prefix leaves it in the prefix ($PREFIX/run).

Screens are read every 20 ms (every 5 ms for the value age), so each figure
may be high by that much."""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tui"))
import status_scenarios as scenarios  # noqa: E402
from tui_session import OstrelSession, open_port  # noqa: E402


def verdict(ok):
    return "ok" if ok else "MISSED"


# More environment for ostrel, set by main(): the run folder's place.
ENV = {}


def start(ostrel, sim, sim_args):
    return OstrelSession(ostrel, sim, sim_args=sim_args, env=ENV)


def watch_fast(session, seconds):
    seen, last = [], None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = time.monotonic()
        shown = scenarios.health(session.screen())
        if shown != last:
            seen.append((now, *shown))
            last = shown
        time.sleep(0.005)
    return seen


def value_ages(ostrel, sim, full_line, seconds):
    extra = ("--fill-line",) if full_line else ()
    with start(ostrel, sim, (*scenarios.SEARCH, *extra, *scenarios.LOGGED)) as session:
        scenarios.show_status(session)
        begin = time.monotonic()
        seen = watch_fast(session, seconds)
        writes = [w for w in session.status_writes() if begin <= w[0] <= begin + seconds - 2]
    ages, missed = [], 0
    for written, sentence in writes:
        shown = scenarios.first_shown(seen, written - 0.05, {scenarios.strength_of(sentence)})
        if shown is None:
            missed += 1
        else:
            ages.append(max(0.0, shown - written))
    return ages, missed


def per_thread(pid, name, read):
    """{thread id: read(text of /proc/PID/task/TID/name)}, for the threads still there."""
    values = {}
    task_root = "/proc/%d/task" % pid
    for tid in os.listdir(task_root):
        try:
            with open(os.path.join(task_root, tid, name)) as source:
                values[int(tid)] = read(source.read())
        except OSError:
            pass
    return values


def switches(pid):
    """{thread id: (name, voluntary context switches)}."""
    def read(text):
        fields = dict(line.split(":", 1) for line in text.splitlines() if ":" in line)
        return fields["Name"].strip(), int(fields["voluntary_ctxt_switches"])
    return per_thread(pid, "status", read)


def cpu_ns(pid):
    """{thread id: nanoseconds on a CPU}."""
    return per_thread(pid, "schedstat", lambda text: int(text.split()[0]))


def wakeups_and_cpu(ostrel, sim, wake_seconds, cpu_seconds):
    with start(ostrel, sim, (*scenarios.SEARCH, *scenarios.LOGGED)) as session:
        scenarios.show_status(session)
        pid = session.program_pid()
        time.sleep(2)  # the lock's identification is over
        cpu_before, cpu_start = cpu_ns(pid), time.monotonic()
        before, begin = switches(pid), time.monotonic()
        time.sleep(wake_seconds)
        after, took = switches(pid), time.monotonic() - begin
        reports = len([w for w in session.status_writes() if begin <= w[0] <= begin + took])
        rest = cpu_seconds - (time.monotonic() - cpu_start)
        if rest > 0:
            time.sleep(rest)
        cpu_after, cpu_took = cpu_ns(pid), time.monotonic() - cpu_start
    per_thread = []
    for tid, (name, count) in sorted(after.items()):
        was = before.get(tid, (name, count))[1]
        spent = cpu_after.get(tid, 0) - cpu_before.get(tid, 0)
        per_thread.append((tid, name, count - was, spent / 1e6 / cpu_took))
    cpu = (sum(cpu_after.values()) - sum(cpu_before.values())) / 1e9 / cpu_took
    return per_thread, reports, took, cpu


def idle_wakeups(ostrel, sim, seconds):
    """Voluntary switches per thread with the port closed."""
    with start(ostrel, sim, scenarios.SEARCH) as session:
        session.wait_for("Use the same port")
        pid = session.program_pid()
        time.sleep(1)
        before = switches(pid)
        time.sleep(seconds)
        after = switches(pid)
    return [(tid, name, count - before.get(tid, (name, count))[1]) for tid, (name, count) in sorted(after.items())]


def exit_time(ostrel, sim, key, sim_args):
    with start(ostrel, sim, sim_args) as session:
        open_port(session, "for reading and writing.")  # a silent receiver's words differ
        time.sleep(1.5)
        pressed = time.monotonic()
        session.keys(key)
        session.wait_exit(timeout=30)
        return time.monotonic() - pressed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ostrel")
    parser.add_argument("sim")
    parser.add_argument("only", nargs="?", choices=("age", "wakeups", "exit", "idle"))
    parser.add_argument("--run-folder", choices=("tmpfs", "prefix"), default="tmpfs")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--cpu-seconds", type=float, default=300.0)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    runtime = None
    if args.run_folder == "tmpfs":
        runtime = tempfile.mkdtemp(prefix="ostrel-bench-run-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
        ENV["XDG_RUNTIME_DIR"] = runtime
        print("run folder: a private XDG_RUNTIME_DIR under %s" % os.path.dirname(runtime))
    else:
        ENV["XDG_RUNTIME_DIR"] = ""
        print("run folder: $PREFIX/run")
    try:
        run(args)
    finally:
        if runtime:
            shutil.rmtree(runtime, ignore_errors=True)


def run(args):
    if args.only in (None, "age"):
        for full_line, goal in ((False, 0.06), (True, 0.10)):
            ages, missed = value_ages(args.ostrel, args.sim, full_line, args.seconds)
            median, worst = statistics.median(ages), max(ages)
            print("value age, %s: median %.3f s, max %.3f s over %d reports, %d never shown  [%s]" %
                  ("full line" if full_line else "one report a second", median, worst, len(ages), missed,
                   verdict(median < goal and worst < 0.20 and missed == 0)))
    if args.only in (None, "wakeups"):
        per_thread, reports, took, cpu = wakeups_and_cpu(args.ostrel, args.sim, args.seconds, args.cpu_seconds)
        total = sum(count for _, _, count, _ in per_thread)
        for tid, name, count, ms in per_thread:
            print("  thread %d (%s): %d voluntary switches, %.2f per report; CPU %.3f ms a second" %
                  (tid, name, count, count / max(reports, 1), ms))
        print("wake-ups over %.0f s (%d reports): %.2f a second for the process" % (took, reports, total / took))
        print("CPU over %.0f s: %.4f %% of a core  [%s]" % (args.cpu_seconds, cpu * 100, verdict(cpu < 0.001)))
    if args.only in (None, "exit"):
        receivers = (("answering", 0.4, ()), ("silent", 4.5, ("--silent",)), ("echoing", 4.5, ("--echo",)))
        for name, goal, sim_args in receivers:
            for key, label in (("F10", "OK"), ("Escape", "Esc")):
                times = [exit_time(args.ostrel, args.sim, key, ("--search-seconds", "1", *sim_args))
                         for _ in range(args.runs)]
                print("%s with a%s %s receiver: median %.2f s, worst %.2f s over %d runs  [%s]" %
                      (label, "n" if name[0] in "ae" else "", name, statistics.median(times), max(times),
                       len(times), verdict(max(times) < goal)))


    if args.only == "idle":
        for tid, name, count in idle_wakeups(args.ostrel, args.sim, args.seconds):
            print("  thread %d (%s): %.2f voluntary switches a second with the port closed" %
                  (tid, name, count / args.seconds))


if __name__ == "__main__":
    main()
