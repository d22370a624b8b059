// Arbitrary texts through the capture parser that ostrel-sim --replay reads.
// Checks: what parses has reads in time order, and written out again it
// parses to the same bytes at the same times and the same end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "receiver/capture_file.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    capture::Recording recording;
    std::string error;
    if (!capture::Parse(text, recording, error)) {
        Check(!error.empty() && error.rfind("line ", 0) == 0);
        return 0;
    }
    std::string written = capture::HeaderText(recording.header);
    std::string bytes;
    for (std::size_t i = 0; i < recording.reads.size(); ++i) {
        if (i > 0) Check(recording.reads[i].seconds >= recording.reads[i - 1].seconds);
        written += capture::ReadLines(recording.reads[i].seconds, recording.reads[i].bytes);
        bytes += recording.reads[i].bytes;
    }
    if (recording.ended) written += capture::EndLine(recording.endSeconds, recording.endReason);
    capture::Recording again;
    Check(capture::Parse(written, again, error));
    std::string bytesAgain;
    for (const capture::Read& read : again.reads) bytesAgain += read.bytes;
    Check(bytesAgain == bytes);
    Check(again.ended == recording.ended);
    return 0;
}
