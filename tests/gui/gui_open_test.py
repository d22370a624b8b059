"""ostrel-gui --open on Qt's offscreen platform: the saved port (COM1:, the
simulator) is opened and the receiver tuned at start, with no message box,
the result in the debug output; SIGTERM then ends it as Cancel does.

    gui_open_test.py OSTREL_GUI OSTREL_SIM
"""

import os
import signal
import subprocess
import sys
import tempfile

from gui_command_line_test import wait_for


def main(gui, sim):
    with tempfile.TemporaryDirectory(prefix="ostrel-gui-open-") as prefix:
        log = os.path.join(prefix, "debug.log")
        env = dict(os.environ, OSTREL_PREFIX=prefix, OSTREL_DEBUG_LOG=log, QT_QPA_PLATFORM="offscreen",
                   XDG_RUNTIME_DIR=prefix)
        os.makedirs(os.path.join(prefix, "dosdevices"))
        os.chmod(prefix, 0o700)
        receiver = subprocess.Popen([sim, "--port", "COM1:", "--search-seconds", "1"], env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        program = None
        try:
            assert receiver.stdout.readline().strip(), "ostrel-sim did not start"
            program = subprocess.Popen([gui, "--open"], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

            def logged():
                return open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""

            assert wait_for(lambda: "COM1: the receiver is prepared and tuned" in logged()), logged()
            assert "opening the saved port at start" in logged(), logged()
            program.send_signal(signal.SIGTERM)
            _, err = program.communicate(timeout=30)
            assert program.returncode == 0, (program.returncode, err)
        finally:
            if program and program.poll() is None:
                program.kill()
                program.wait()
            receiver.terminate()
            receiver.wait(10)
    print("passed")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
