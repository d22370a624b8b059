#include "sim/replay.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim {

namespace {

// A day at the full line rate, written out, with room to spare.
constexpr std::streamoff kMostFileBytes = 256ll << 20;
// A loop that short would only spin.
constexpr double kShortestLoopSeconds = 1.0;

}  // namespace

CaptureReplay::CaptureReplay(capture::Recording recordingToPlay, double playSpeed, bool looping)
    : recording(std::move(recordingToPlay)), speed(playSpeed), loop(looping) {
    double end = recording.reads.empty() ? 0.0 : recording.reads.back().seconds;
    if (recording.ended) end = std::max(end, recording.endSeconds);
    period = std::max(end, kShortestLoopSeconds);
}

bool CaptureReplay::Load(const std::string& path, capture::Recording& loaded, std::string& error) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        error = "cannot read the capture '" + path + "'";
        return false;
    }
    if (file.tellg() > kMostFileBytes) {
        error = "the capture '" + path + "' is larger than 256 MiB";
        return false;
    }
    file.seekg(0);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!capture::Parse(text, loaded, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

Clock::time_point CaptureReplay::At(double seconds) const {
    return base + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds / speed));
}

void CaptureReplay::Begin(Clock::time_point now) {
    if (begun) return;
    begun = true;
    base = now;
}

void CaptureReplay::Advance(Clock::time_point now, std::string& bytes) {
    if (!begun) return;
    for (;;) {
        while (next < recording.reads.size() && At(recording.reads[next].seconds) <= now)
            bytes += recording.reads[next++].bytes;
        if (!loop || next < recording.reads.size() || At(period) > now) return;
        // A pass over: the next begins where this one's time ran out, or now
        // after a stall longer than a pass (missed passes are not sent in a burst).
        base = At(period);
        if (At(period) <= now) base = now;
        next = 0;
    }
}

Clock::time_point CaptureReplay::NextDue() const {
    if (!begun) return Clock::time_point::max();
    if (next < recording.reads.size()) return At(recording.reads[next].seconds);
    return loop && !recording.reads.empty() ? At(period) : Clock::time_point::max();
}

Clock::time_point CaptureReplay::HangUpAt() const {
    if (!begun || loop || !recording.ended || recording.endReason != capture::kHungUp) return Clock::time_point::max();
    return At(recording.endSeconds);
}

}  // namespace sim
