// The simulator's main loop: one thread sleeping in poll on the terminal's
// master side (and, with --command-port, the second terminal's, from which
// it then takes its commands), the stop-signal descriptor, the watch for
// clients closing a port and a stdout pipe, with a time-out up to the next sentence that
// falls due (or the planned hang-up). Nothing else runs, so no state is
// shared and nothing needs a lock.
//
// When stdout is a pipe and its reader goes away, the simulator stops as a
// pipeline would end it: a test that dies without stopping it (a crash, a
// time-out kill) cannot leave it running.
//
// Start-up order matters to whoever starts us: stop signals are caught
// before anything is made (a stop during start-up still cleans up), and the
// terminal's path goes to stdout only once the terminal and its links exist,
// so a reader of that line can open the port at once.
#include "sim/simulator.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "data/bundled_catalogue.h"
#include "platform/kernel/stop_signals.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "receiver/receiver_protocol.h"
#include "sim/client_watch.h"
#include "sim/command_log.h"
#include "sim/line_assembler.h"
#include "sim/line_pacer.h"
#include "sim/port_link.h"
#include "sim/pseudo_terminal.h"
#include "sim/receiver_model.h"
#include "sim/replay.h"
#include "sim/signal_by_distance.h"
#include "sim/transmitter.h"

namespace sim {

namespace {

// Separate streams for readings and noise, so --garbage does not change
// what a seeded run reports.
constexpr std::uint64_t kNoiseStream = 0x6E6F697365ull;
constexpr std::uint64_t kLineNoiseStream = 0x6C696E65ull;

// --burst-after: this much text without a line end.
constexpr std::size_t kBurstBytes = 100000;
// --fill-line: what fills the line between the receiver's own sentences.
constexpr char kFillerSentence[] = "$GPTXT,01,01,02,LINE FILL";
// --replay to a line nobody reads: reads beyond this backlog are dropped.
constexpr std::size_t kMostReplayBacklog = 1u << 20;

Clock::time_point After(Clock::time_point start, double seconds) {
    if (seconds <= 0) return Clock::time_point::max();
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Text without '$', CR or LF: "0123456789ABCDEF..." over and over.
std::string BurstText() {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ,.*";
    std::string text(kBurstBytes, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = kAlphabet[i % (sizeof kAlphabet - 1)];
    return text;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "ostrel-sim: %s\n", message.c_str());
    return 1;
}

std::uint64_t ChooseSeed(const SimOptions& options) {
    if (options.seedGiven) return options.seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

bool LoadStations(const SimOptions& options, std::vector<Station>& stations, std::string& error) {
    if (!options.sitesFile.empty()) return LoadStationsFromFile(options.sitesFile, stations, error);
    return LoadBundledStations(stations, error);
}

// $OSTREL_PREFIX/dosdevices/comN for "COMn:", with the prefix made if missing.
bool PortLinkPath(const std::string& portName, std::string& path, std::string& error) {
    if (!EnsurePrefix(BundledCatalogue())) {
        error = "cannot create the prefix '" + PrefixRoot() + "'";
        return false;
    }
    path = PortNameToHost(MultiByteToWide(portName).c_str());
    return true;
}

// Standard output when it is a pipe or socket whose reader can vanish; -1
// (not watched) for a terminal, a file or nothing at all.
int OutputReaderWatch() {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0) return -1;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? STDOUT_FILENO : -1;
}

int PollTimeoutMs(Clock::time_point now, Clock::time_point next) {
    if (next == Clock::time_point::max()) return -1;
    if (next <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

ModelSettings ModelSettingsOf(const SimOptions& options, const std::vector<Station>& stations, std::uint64_t seed) {
    return {options.searchSeconds, options.channelField, options.stationId, options.switchToId, options.switchAfter,
            options.countStrength, HeardSignals(stations, options.position, options.offAir, seed),
            options.fadeAfter, options.fadeSeconds};
}

// A second terminal for commands: what the program writes to the receiver.
struct CommandLine {
    PseudoTerminal terminal;
    ClientWatch clients;
    PortLink link;
};

class Simulator {
public:
    Simulator(const SimOptions& options, std::vector<Station> stations, PseudoTerminal& pseudoTerminal,
              std::FILE* statusLog, CommandLine* commandLine, std::unique_ptr<CaptureReplay> captureReplay)
        : terminal(pseudoTerminal),
          commands(commandLine),
          seed(ChooseSeed(options)),
          model(stations, ModelSettingsOf(options, stations, seed), seed, Clock::now()),
          transmitter({options.silent, options.garbage, options.dropAcks, options.wrongChecksums},
                      seed ^ kNoiseStream),
          started(Clock::now()),
          hangUpAt(After(started, options.disconnectAfter)),
          silentAt(After(started, options.silentAfter)),
          noiseFrom(After(started, options.noiseAfter)),
          noiseUntil(options.noiseAfter > 0 ? After(noiseFrom, options.noiseSeconds) : Clock::time_point::max()),
          burstAt(After(started, options.burstAfter)),
          fillLine(options.fillLine),
          echo(options.echo),
          pacer(started),
          lineNoise(seed ^ kLineNoiseStream),
          replay(std::move(captureReplay)) {
        if (statusLog)
            transmitter.SetStatusWritten([statusLog](const std::string& text) {
                const double seconds = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
                std::fprintf(statusLog, "%.6f %s\n", seconds, text.c_str());
                std::fflush(statusLog);
            });
    }

    void LogCommandsTo(CommandLog* log) { commandLog = log; }

    // FALSE when the line broke under us (someone hung the terminal up, or
    // poll itself failed).
    bool Run(kvCStopSignals& stops, ClientWatch& clients) {
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now >= hangUpAt || (replay && now >= replay->HangUpAt())) {
                terminal.HangUp();
                if (commands) commands->terminal.HangUp();
                return true;
            }
            FollowSchedule(now);
            if (replay) {
                Replay(now);
            } else {
                Emit([&](std::vector<OutgoingSentence>& out) { model.Advance(now, out); });
            }
            if (Paced(now) && !FlushLine(now)) return false;
            const bool flushing = transmitter.HasPending() && !Paced(now);
            pollfd watched[] = {
                {stops.Fd(), POLLIN, 0},
                {terminal.MasterFd(), static_cast<short>(POLLIN | (flushing ? POLLOUT : 0)), 0},
                {clients.Fd(), POLLIN, 0},
                {outputReader, 0, 0},
                {commands ? commands->terminal.MasterFd() : -1, POLLIN, 0},
                {commands ? commands->clients.Fd() : -1, POLLIN, 0},
            };
            const int timeout = PollTimeoutMs(now, NextWake(now));
            if (::poll(watched, std::size(watched), timeout) < 0 && errno != EINTR) return false;
            if ((watched[0].revents & POLLIN) && stops.Arrived()) return true;
            if (watched[3].revents & (POLLERR | POLLHUP)) return true;
            // With a command terminal, bytes on the first one are no commands.
            if (watched[1].revents & POLLIN) ReadCommands(terminal.MasterFd(), commands == nullptr);
            if (watched[4].revents & POLLIN) ReadCommands(watched[4].fd, true);
            if ((watched[5].revents & POLLIN) && commands->clients.ClientClosed()) commands->terminal.ReleaseExclusive();
            if ((watched[1].revents & POLLOUT) && !FlushLine(Clock::now())) return false;
            if ((watched[2].revents & POLLIN) && clients.ClientClosed()) terminal.ReleaseExclusive();
            // Our own slave descriptor keeps the line up, so a hang-up here
            // means the terminal itself was hung up; polling on would spin.
            for (const pollfd& line : {watched[1], watched[4]})
                if ((line.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(line.revents & POLLIN)) return false;
        }
    }

private:
    template <typename Produce>
    void Emit(Produce produce) {
        std::vector<OutgoingSentence> out;
        produce(out);
        for (const OutgoingSentence& sentence : out) transmitter.Send(sentence);
        if (transmitter.HasPending() && !Paced(Clock::now())) transmitter.Flush(terminal.MasterFd());
    }

    // Everything but the acknowledgements comes from the capture.
    void Replay(Clock::time_point now) {
        std::string bytes;
        replay->Advance(now, bytes);
        if (bytes.empty() || transmitter.PendingBytes() > kMostReplayBacklog) return;
        transmitter.SendRaw(bytes);
        if (!Paced(now)) transmitter.Flush(terminal.MasterFd());
    }

    bool InNoise(Clock::time_point now) const { return now >= noiseFrom && now < noiseUntil; }
    // A full line (noise or --fill-line) is written at the line's own rate.
    bool Paced(Clock::time_point now) const { return fillLine || InNoise(now); }

    // The faults that start at a time: silence, noise, the burst.
    void FollowSchedule(Clock::time_point now) {
        transmitter.SetMuted(now >= silentAt || InNoise(now));
        if (!burstSent && now >= burstAt) {
            burstSent = true;
            transmitter.SendRaw(BurstText());
        }
    }

    Clock::time_point NextWake(Clock::time_point now) const {
        const Clock::time_point due = replay ? std::min(replay->NextDue(), replay->HangUpAt()) : model.NextDue();
        Clock::time_point next = std::min({due, hangUpAt, burstSent ? Clock::time_point::max() : burstAt});
        for (Clock::time_point change : {silentAt, noiseFrom, noiseUntil})
            if (change > now) next = std::min(next, change);
        if (Paced(now)) next = std::min(next, now + LinePacer::kTick);
        return next;
    }

    // FALSE when the other end is gone.
    bool FlushLine(Clock::time_point now) {
        if (!Paced(now)) return transmitter.Flush(terminal.MasterFd());
        const std::size_t room = pacer.Room(now);
        if (room == 0) return true;
        if (InNoise(now)) {
            std::string noise(room, '\0');
            for (char& byte : noise) byte = static_cast<char>(lineNoise.Between(0, 255));
            const ssize_t written = ::write(terminal.MasterFd(), noise.data(), noise.size());
            if (written > 0) pacer.Used(static_cast<std::size_t>(written));
            return written >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        if (!transmitter.HasPending()) transmitter.SendRaw(FramedSentence(kFillerSentence));
        std::size_t written = 0;
        const bool alive = transmitter.Flush(terminal.MasterFd(), room, &written);
        pacer.Used(written);
        return alive;
    }

    void ReadCommands(int fd, bool obey) {
        char bytes[256];
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count <= 0 || !obey) return;
        const Clock::time_point now = Clock::now();
        lines.Feed(bytes, static_cast<std::size_t>(count), [&](std::string_view line) {
            if (commandLog) commandLog->Record(line);
            if (echo) {
                transmitter.SendRaw(std::string(line) + "\r\n");
                return;
            }
            if (replay) replay->Begin(now);
            ReceiverCommand command;
            if (!ParseReceiverCommand(BeaconReceiverProtocol(), line, command)) return;
            Emit([&](std::vector<OutgoingSentence>& out) {
                model.Handle(command, now, out);
                if (replay) std::erase_if(out, [](const OutgoingSentence& sentence) {
                    return sentence.kind != SentenceKind::Acknowledgement;
                });
            });
        });
    }

    PseudoTerminal& terminal;
    CommandLine* commands;
    std::uint64_t seed;
    ReceiverModel model;
    Transmitter transmitter;
    LineAssembler lines;
    Clock::time_point started;
    Clock::time_point hangUpAt;
    Clock::time_point silentAt;
    Clock::time_point noiseFrom;
    Clock::time_point noiseUntil;
    Clock::time_point burstAt;
    bool burstSent = false;
    bool fillLine;
    bool echo;
    LinePacer pacer;
    RandomSource lineNoise;
    int outputReader = OutputReaderWatch();
    CommandLog* commandLog = nullptr;
    std::unique_ptr<CaptureReplay> replay;
};

}  // namespace

int RunSimulator(const SimOptions& options) {
    std::string error;
    kvCStopSignals stops;
    if (!stops.Install(error)) return Fail(error);

    std::vector<Station> stations;
    if (!LoadStations(options, stations, error)) return Fail(error);

    PseudoTerminal terminal;
    if (!terminal.Open(error)) return Fail(error);
    ClientWatch clients;
    if (!clients.Start(terminal.SlavePath(), error)) return Fail(error);

    PortLink portLink;
    if (!options.portName.empty()) {
        std::string path;
        if (!PortLinkPath(options.portName, path, error) || !portLink.Create(path, terminal.SlavePath(), error))
            return Fail(error);
    }
    PortLink pathLink;
    if (!options.linkPath.empty() && !pathLink.Create(options.linkPath, terminal.SlavePath(), error))
        return Fail(error);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> statusLog(nullptr, std::fclose);
    if (!options.statusLog.empty()) {
        statusLog.reset(std::fopen(options.statusLog.c_str(), "a"));
        if (!statusLog) return Fail("cannot write the status log '" + options.statusLog + "'");
    }
    std::unique_ptr<CommandLine> commandLine;
    if (!options.commandPortName.empty()) {
        commandLine = std::make_unique<CommandLine>();
        std::string path;
        if (!commandLine->terminal.Open(error) ||
            !commandLine->clients.Start(commandLine->terminal.SlavePath(), error) ||
            !PortLinkPath(options.commandPortName, path, error) ||
            !commandLine->link.Create(path, commandLine->terminal.SlavePath(), error))
            return Fail(error);
    }

    CommandLog commandLog;
    if (!options.commandLog.empty() && !commandLog.Open(options.commandLog, error)) return Fail(error);
    std::unique_ptr<CaptureReplay> replay;
    if (!options.replayFile.empty()) {
        capture::Recording recording;
        if (!CaptureReplay::Load(options.replayFile, recording, error)) return Fail(error);
        replay = std::make_unique<CaptureReplay>(std::move(recording), options.replaySpeed, options.replayLoop);
    }
    Simulator simulator(options, std::move(stations), terminal, statusLog.get(), commandLine.get(), std::move(replay));
    simulator.LogCommandsTo(&commandLog);
    std::printf("%s\n", terminal.SlavePath().c_str());
    std::fflush(stdout);
    if (!simulator.Run(stops, clients)) return Fail("lost the terminal " + terminal.SlavePath() + " (hung up by someone else)");
    return 0;
}

}  // namespace sim
