// ostrel-ctl capture: records every byte the receiver sends, with its time,
// in the capture format (receiver/capture_file.h), for a bug report or a
// replay by ostrel-sim.
//
// It asks for what `status` asks for at its start (the full status) and
// withdraws it at its end, on SIGINT and SIGTERM too. The reads come from the
// reader thread's tap through CaptureRecorder; the main thread only sleeps
// in poll until bytes, a stop signal or the end of --seconds.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ctl/capture_recorder.h"
#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/option_problems.h"
#include "ctl/option_values.h"
#include "ctl/port_failure.h"
#include "ctl/prefix_check.h"
#include "ctl/receiver_session.h"
#include "ctl/reply_wait.h"
#include "platform/kernel/stop_signals.h"
#include "platform/kernel/wall_clock.h"
#include "receiver/capture_file.h"

namespace ctl {

const char kCaptureHelp[] = R"(NAME
    ostrel-ctl capture - record what the receiver sends, for a bug report or a replay

SYNOPSIS
    ostrel-ctl [--port PORT] [--output-port PORT] capture [--seconds N] [--output FILE]

DESCRIPTION
    Opens the port as status does, asks for the full status as status does
    ($PCSI,1), and records every byte the receiver sends with its time until
    --seconds have passed or it is interrupted (SIGINT, SIGTERM); then it
    withdraws the full status ($PCSI,1,0). It sends no tune: tune first, with
    'ostrel-ctl tune ... --interval 1', for a receiver that does not report.

    The capture is text that survives e-mail: a header (date, program,
    port), then one line per read, "t=SECONDS" and the bytes, printable
    ASCII as it is and \r, \n, \\ and \xHH for the rest, and a last line
    "# end: SECONDS REASON". 'ostrel-sim --replay FILE' plays it back.

    While the program (ostrel) holds the port, capture refuses, saying which
    process holds it: close the port in the program first.

OPTIONS
    --seconds N    stop after N seconds (above 0, up to 86400); default: run
                   until interrupted
    --output FILE  write the capture to FILE (replaced) and a summary to
                   standard output; default: the capture to standard output
    --help         print this help

EXIT STATUS
    0 the capture was written (also when standard output closes early, as
    with | head), 1 the port failed, the receiver sent nothing or went away
    (the line hung up; what came until then is written), 2 bad usage, 4 the
    prefix does not exist and PORT is a COMn: name.

EXAMPLES
    ostrel-ctl capture --seconds 600 --output receiver.capture
    ostrel-ctl --port /dev/ttyUSB0 capture | gzip > receiver.capture.gz
)";

namespace {

constexpr OptionRule kOptions[] = {{"seconds", true}, {"output", true}};

struct CaptureOptions {
    double seconds = 0.0;  // 0: until interrupted
    std::string output;    // empty: standard output
};

// OutputClosed: the reader of a pipe went away (| head), a normal end.
enum class Ending { TimeUp, Stopped, HungUp, OutputFailed, OutputClosed };

bool OutputGone(Ending ending) { return ending == Ending::OutputFailed || ending == Ending::OutputClosed; }

const char* ReasonOf(Ending ending) {
    switch (ending) {
        case Ending::TimeUp:
            return "time up";
        case Ending::Stopped:
            return "stopped";
        case Ending::HungUp:
            return capture::kHungUp;
        case Ending::OutputFailed:
        case Ending::OutputClosed:
            break;
    }
    return "output failed";
}

class CaptureOutput {
public:
    bool Open(const std::string& path, std::string& error) {
        if (path.empty()) return true;
        file.reset(std::fopen(path.c_str(), "w"));
        if (!file) error = "cannot write " + path + ": " + std::strerror(errno);
        return file != nullptr;
    }
    std::FILE* Stream() const { return file ? file.get() : stdout; }
    // False when the output failed; a stop signal while it has no room drops
    // the text instead of waiting in write.
    bool Write(const std::string& text, int stopFd) {
        if (text.empty()) return true;
        if (!AwaitRoomToWrite(fileno(Stream()), stopFd)) return true;
        return std::fwrite(text.data(), 1, text.size(), Stream()) == text.size() && std::fflush(Stream()) == 0;
    }
    bool Close() { return !file || std::fclose(file.release()) == 0; }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose};
};

int ReadOptions(const ParsedCommandLine& line, CaptureOptions& options) {
    for (const auto& [name, value] : line.options) {
        if (name == "seconds" && !ParseSeconds(value, options.seconds))
            return UsageError("capture", SecondsProblem("--seconds", value));
        if (name == "output") {
            if (value.empty()) return UsageError("capture", "--output takes a file name");
            options.output = value;
        }
    }
    return kGoOn;
}

// Sleeps until bytes came, a stop signal, or the deadline; writes what came.
Ending Record(CaptureRecorder& recorder, CaptureOutput& output, const CaptureOptions& options,
              kvCStopSignals& stops, WaitClock::time_point started) {
    const WaitClock::time_point deadline =
        options.seconds > 0 ? DeadlineAfter(started, options.seconds) : WaitClock::time_point::max();
    for (;;) {
        int timeout = -1;
        if (deadline != WaitClock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitClock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        // The output with no events asked: a pipe whose reader went away still says so.
        pollfd watched[] = {{stops.Fd(), POLLIN, 0}, {recorder.WakeFd(), POLLIN, 0}, {fileno(output.Stream()), 0, 0}};
        if (::poll(watched, 3, timeout) < 0 && errno != EINTR) return Ending::Stopped;
        if (watched[2].revents & POLLERR) return Ending::OutputClosed;
        if (!output.Write(recorder.Take(), stops.Fd())) return Ending::OutputFailed;
        if (watched[0].revents & POLLIN) return Ending::Stopped;
        if (recorder.Lost()) return Ending::HungUp;
        if (WaitClock::now() >= deadline) return Ending::TimeUp;
    }
}

std::string Summary(const CaptureRecorder& recorder, const std::string& port, const std::string& path) {
    char text[512];
    std::snprintf(text, sizeof text, "Captured %llu bytes in %lu reads over %.1f s from %s to %s.\n", recorder.Bytes(),
                  recorder.Reads(), recorder.SecondsSinceStart(), port.c_str(), path.c_str());
    return text;
}

int Outcome(Ending ending, const CaptureRecorder& recorder, const std::string& port, const std::string& path) {
    if (ending == Ending::OutputClosed) return kDone;
    if (ending == Ending::OutputFailed)
        return path.empty() ? OutputFailed() : Failure("cannot write " + path + ": " + std::strerror(errno));
    if (ending == Ending::HungUp) return Failure(OnPort(port, "the receiver went away (the line hung up)"));
    if (recorder.Bytes() > 0) return kDone;
    if (ending == Ending::Stopped) return Failure(OnPort(port, "interrupted before the receiver sent anything"));
    char text[256];
    std::snprintf(text, sizeof text,
                  "the receiver sent nothing in %.1f s; it reports at the status interval of its last tune: "
                  "'ostrel-ctl tune ... --interval 1' starts the reports",
                  recorder.SecondsSinceStart());
    return Failure(OnPort(port, text));
}

}  // namespace

int RunCapture(const GlobalOptions& global, int argc, char** argv) {
    const WaitClock::time_point started = WaitClock::now();
    ParsedCommandLine line;
    std::string error;
    if (const int status = StartCommand(argc, argv, kOptions, kCaptureHelp, false, line); status != kGoOn) return status;
    CaptureOptions options;
    if (const int status = ReadOptions(line, options); status != kGoOn) return status;

    // Before any thread starts, so every thread has the stop signals blocked.
    kvCStopSignals stops;
    if (!stops.Install(error)) return Failure(error);
    const PortChoice ports = ChoosePorts(global);
    if (!CheckPortNames(ports, error)) return UsageError("capture", error);
    if (const int status = RefuseMissingPrefix(ports); status != kGoOn) return status;
    // Declared before the session, so it outlives the reader that feeds it.
    CaptureRecorder recorder(started);
    if (!recorder.Start(error)) return Failure(error);
    const std::string date = WallClockTimestamp();
    ReceiverSession session;
    if (!session.Open(ports, error, [&recorder](const BYTE* bytes, DWORD count) { recorder.Received(bytes, count); }))
        return Failure(error);
    session.Session().AddObserver(&recorder);
    // A device gone before the observer was added.
    if (!session.Reader().IsInputOpen()) recorder.PortLost();

    CaptureOutput output;
    if (!output.Open(options.output, error)) return Failure(error);
    std::vector<std::pair<std::string, std::string>> header = {
        {"date", date}, {"program", "ostrel-ctl " OSTREL_VERSION}, {"port", ports.input}};
    if (!ports.SamePort()) header.emplace_back("output port", ports.output);
    Ending ending = output.Write(capture::HeaderText(header), stops.Fd()) ? Ending::Stopped : Ending::OutputFailed;
    if (ending != Ending::OutputFailed) {
        session.Session().RequestFullStatus();
        ending = Record(recorder, output, options, stops, started);
    }
    session.Reader().PrepareReceiver();  // withdraws the full status: "$PCSI,1,0"
    if (!OutputGone(ending)) {
        const std::string rest = recorder.Take() + capture::EndLine(recorder.SecondsSinceStart(), ReasonOf(ending));
        if (!output.Write(rest, stops.Fd()) || !output.Close()) ending = Ending::OutputFailed;
    }
    session.Session().RemoveObserver(&recorder);
    if (!OutputGone(ending) && !options.output.empty() && recorder.Bytes() > 0)
        std::fputs(Summary(recorder, ports.input, options.output).c_str(), stdout);
    return Outcome(ending, recorder, ports.input, options.output);
}

}  // namespace ctl
