#include "tui/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A signal only writes a byte to this pipe; the loop does the rest.
int signalWriteEnd = -1;

void OnTerminatingSignal(int) {
    int saved = errno;
    if (signalWriteEnd >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(signalWriteEnd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

kvCTerminalFrontend::kvCTerminalFrontend() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalWriteEnd = signalPipe[1];
        struct sigaction action {};
        action.sa_handler = OnTerminatingSignal;
        sigemptyset(&action.sa_mask);
        for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
    }
}

kvCTerminalFrontend::~kvCTerminalFrontend() {
    Stop();
    signalWriteEnd = -1;
    for (int descriptor : signalPipe)
        if (descriptor >= 0) ::close(descriptor);
}

void kvCTerminalFrontend::Stop() { terminal.Stop(); }

bool kvCTerminalFrontend::EnsureStarted() {
    if (terminal.Started()) return true;
    if (noTerminal) return false;
    if (!terminal.Start()) {
        noTerminal = true;
        return false;
    }
    dirty = true;
    return true;
}

void kvCTerminalFrontend::ModelChanged() { dirty = true; }

void kvCTerminalFrontend::CursorChanged(HCURSOR) {
    // "Busy" must be on the screen before the blocking work starts.
    dirty = true;
    if (terminal.Started()) Redraw();
}

void kvCTerminalFrontend::BusyTick() {
    if (!terminal.Started()) return;
    // Keys typed while busy would act on a screen the user has not seen yet:
    // drop them. A signal stays in its pipe for the loop after the wait.
    kvSKeyEvent ignored;
    bool resized = false;
    while (terminal.ReadKey(ignored, resized))
        if (resized) dirty = true;
    if (dirty) Redraw();
}

void kvCTerminalFrontend::Redraw() {
    kvSUiView view = kvUiSnapshot();
    input.Validate(view);
    screen = RenderScreen(view, terminal.Width(), terminal.Height(), input.Popup(), terminal.Unicode());
    terminal.Show(screen.grid);
    dirty = false;
}

void kvCTerminalFrontend::HandleSignal() {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Leave as Cancel does: the settings stay as they were, the threads stop.
    while (kvUiCloseMessageBox()) {
    }
    kvUiPressCancel();
}

void kvCTerminalFrontend::WaitForInput(int wakeDescriptor) {
    if (!EnsureStarted()) {
        // Nobody can answer: end the run as Cancel would.
        while (kvUiCloseMessageBox()) {
        }
        kvUiPressCancel();
        pollfd wake{wakeDescriptor, POLLIN, 0};
        ::poll(&wake, 1, 100);
        return;
    }
    if (dirty) Redraw();
    kvSKeyEvent event;
    bool resized = false;
    if (!terminal.ReadKey(event, resized)) {
        pollfd descriptors[] = {{STDIN_FILENO, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        if (::poll(descriptors, std::size(descriptors), -1) <= 0) return;
        if (descriptors[2].revents & POLLIN) return HandleSignal();
        if (!(descriptors[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
        if (descriptors[0].revents & (POLLHUP | POLLERR)) return HandleSignal();
        if (!terminal.ReadKey(event, resized)) return;
    }
    dirty = true;
    if (resized) return;
    // The action may nest a loop (a message box) that draws on its own.
    kvSUiView view = kvUiSnapshot();
    screen = RenderScreen(view, terminal.Width(), terminal.Height(), input.Popup(), terminal.Unicode());
    input.Handle(event, view, screen);
}
