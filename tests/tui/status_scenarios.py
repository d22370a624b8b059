"""What the Status page shows against a receiver that misbehaves, measured:
each scenario drives `ostrel` in tmux against `ostrel-sim` and returns its
figure in seconds. The end-to-end tests check them with generous bounds;
tests/bench/status_bench.py prints them against their goals.

Times on both sides are CLOCK_MONOTONIC: the simulator's status log
("{status-log}") says when it wrote each $CRMSS, and the screen is read every
20 ms, so each figure is an upper bound by that much."""

import os
import re
import statistics
import subprocess
import time

from tui_session import OstrelSession, close_message_box, open_port

SEARCH = ("--search-seconds", "1")
LOGGED = ("--count-strength", "--status-log", "{status-log}")


def health(screen):
    """Locked, strength and SNR as the Receiver Health box shows them."""
    def field(label):
        found = re.search(label + r":\s+(\S+(?: \S+)?)\s*│", screen)
        return found.group(1) if found else None
    return field("Locked"), field("Signal Strength"), field("Signal to Noise Ratio")


def strength_of(sentence):
    return sentence.split(",")[1]


def show_status(session):
    open_port(session)
    session.keys("F3")
    session.wait_for("Receiver Health")
    session.wait_for("Locked:  Yes", timeout=30)


def watch(session, seconds, stop=None):
    """(time, locked, strength, snr) each time the box changes, for seconds or
    until stop(locked, strength, snr) holds."""
    seen, last = [], None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = time.monotonic()
        shown = health(session.screen())
        if shown != last:
            seen.append((now, *shown))
            last = shown
            if stop and stop(*shown):
                break
        time.sleep(0.02)
    return seen


def first_shown(seen, since, strengths):
    """When a strength in strengths was first on screen at or after since."""
    for moment, _, strength, _ in seen:
        if moment >= since and strength in strengths:
            return moment
    return None


def latency_stream(ostrel, sim, seconds=60.0):
    """The line full at 480 bytes/s: for each $CRMSS, from its writing to its
    strength on screen. Returns the list of latencies and the reports never
    shown."""
    with OstrelSession(ostrel, sim, sim_args=(*SEARCH, "--fill-line", *LOGGED)) as session:
        show_status(session)
        begin = time.monotonic()
        seen = watch(session, seconds)
        writes = [w for w in session.status_writes() if begin <= w[0] <= begin + seconds - 2]
    latencies, missed = [], 0
    for written, sentence in writes:
        shown = first_shown(seen, written - 0.05, {strength_of(sentence)})
        if shown is None:
            missed += 1
        else:
            latencies.append(max(0.0, shown - written))
    return latencies, missed


def stale_after_silence(ostrel, sim):
    """From the last report before the receiver fell silent to Locked "No"
    with strength and SNR "N/A"."""
    with OstrelSession(ostrel, sim, sim_args=(*SEARCH, "--silent-after", "12", *LOGGED)) as session:
        show_status(session)
        seen = watch(session, 40, stop=lambda locked, strength, snr: strength == "N/A")
        assert seen and seen[-1][1:] == ("No", "N/A", "N/A"), seen[-3:]
        return seen[-1][0] - session.status_writes()[-1][0]


def stale_after_terminate(ostrel, sim, event):
    """From `ostrel-event set kvOstrel.TerminateEvent` (the status monitor
    ends; the receiver goes on reporting) to Locked "No" with strength and
    SNR "N/A"."""
    with OstrelSession(ostrel, sim, sim_args=SEARCH) as session:
        show_status(session)
        stopped = time.monotonic()
        subprocess.run([event, "set", "kvOstrel.TerminateEvent"], env=session.env, check=True)
        seen = watch(session, 40, stop=lambda locked, strength, snr: strength == "N/A")
        assert seen and seen[-1][1:] == ("No", "N/A", "N/A"), seen[-3:]
        return seen[-1][0] - stopped


def hold_terminal_number(path, timeout=20.0):
    """A pseudo-terminal pair on the number of path once the kernel has let
    it go (or none, when another process took it first): its descriptors."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        master, slave = os.openpty()
        if os.ttyname(slave) == path:
            return master, slave
        os.close(master)
        os.close(slave)
        time.sleep(0.01)
    return ()


def closed_after_hang_up(ostrel, sim):
    """From the simulator hanging up to the Status page's port-closed state;
    then Configure offers "Open Port", the debug output says why, and the
    port opens again once the receiver is back."""
    with OstrelSession(ostrel, sim, sim_args=(*SEARCH, "--disconnect-after", "10")) as session:
        show_status(session)
        hung_up, closed = None, None
        deadline = time.monotonic() + 40
        while closed is None and time.monotonic() < deadline:
            if hung_up is None and session.sim.poll() is not None:
                hung_up = time.monotonic()
            if health(session.screen())[0] == "Port Closed":
                closed = time.monotonic()
            time.sleep(0.02)
        assert closed is not None, session.screen()
        hung_up = hung_up or closed
        assert "its device is gone" in session.debug_log(), session.debug_log()
        session.keys("F1")
        screen = session.wait_for("Open Port")
        assert "Close Port" not in screen, screen
        # Another receiver on another terminal, which the user opens: the old
        # terminal's number is held meanwhile, since a port whose link leads
        # to the same terminal again is taken back by the program itself.
        spare = hold_terminal_number(session.pty)
        session.start_sim(SEARCH)
        for descriptor in spare:
            os.close(descriptor)
        # The page keeps its focus: on the input button pressed to open.
        deadline = time.monotonic() + 10
        while "\x1b[1;7m[ Open Port ]" not in session.screen_with_attributes():
            assert time.monotonic() < deadline, session.screen()
            time.sleep(0.02)
        session.keys("Enter")
        close_message_box(session, "Beacon connected for reading and writing.")
        session.wait_for("Close Port")
        session.keys("F3")
        session.wait_for("Locked:  Yes", timeout=30)
        return max(0.0, closed - hung_up)


def recovery(ostrel, sim, fault, fault_seconds, fault_end):
    """After a fault that starts 12 s in, from the first report written once
    the line is back to normal to live values on screen."""
    with OstrelSession(ostrel, sim, sim_args=(*SEARCH, *fault, *LOGGED)) as session:
        back = session.sim_started + 12 + fault_end
        show_status(session)
        seen = watch(session, 12 + fault_seconds + 20 - (time.monotonic() - session.sim_started))
        after = [w for w in session.status_writes() if w[0] >= back]
        assert after, session.status_writes()[-3:]
        shown = first_shown(seen, after[0][0] - 0.05, {strength_of(s) for _, s in after})
        assert shown is not None, (seen[-3:], after[:3])
        return max(0.0, shown - after[0][0])


def recovery_after_noise(ostrel, sim):
    return recovery(ostrel, sim, ("--noise-after", "12", "--noise-seconds", "10"), 10, 10)


def recovery_after_burst(ostrel, sim):
    return recovery(ostrel, sim, ("--burst-after", "12"), 5, 0)


def corrupt_readings_shown(ostrel, sim, seconds=12.0):
    """Readings of sentences with a wrong checksum ("88") that reached the
    screen while each good report was followed by a corrupt copy; and how
    many good readings were shown."""
    with OstrelSession(ostrel, sim, sim_args=(*SEARCH, "--wrong-checksums", "--count-strength")) as session:
        show_status(session)
        seen = watch(session, seconds)
    corrupt = [s for s in seen if s[2] == "88" or s[3] == "88"]
    return len(corrupt), len({s[2] for s in seen})


def current_after_configure(ostrel, sim, seconds_on_configure=40.0):
    """After that long on the Configure page, from showing the Status page to
    the reading that was current then (or a newer one) on screen."""
    with OstrelSession(ostrel, sim, sim_args=(*SEARCH, *LOGGED)) as session:
        open_port(session)
        time.sleep(seconds_on_configure)
        switched = time.monotonic()
        session.keys("F3")
        seen = watch(session, 10)
        writes = session.status_writes()
        current = [w for w in writes if w[0] <= switched][-1]
        newer = {strength_of(s) for t, s in writes if t >= current[0]}
        shown = first_shown(seen, switched, newer)
        assert shown is not None, (seen, current)
        return shown - switched


def summary(latencies):
    return statistics.median(latencies), max(latencies)
