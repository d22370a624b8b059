/*
 * Queues the simulated receiver's sentences as bytes and hands them to a descriptor in whatever
 * pieces it accepts. Send appends to pending and Flush removes from its front. Each mark holds the
 * offset in pending of a status sentence, so bytes taken from the front must lower every mark that
 * stays.
 */
#include "sim/transmitter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "receiver/received_sentence.h"
#include "receiver/sentence_writer.h"

namespace sim {

namespace {

// Readings no station gives, so a screen that shows them believed a corrupt sentence.
constexpr char kCorruptReading[] = "88";
// Being nonzero, it changes any checksum it is XORed with; being below 0x100, it keeps an 8-bit
// one within two hex digits.
constexpr unsigned char kChecksumFlip = 0x5A;

}  // namespace

void Transmitter::Send(const OutgoingSentence& sentence) {
    if (faults.silent || muted) return;
    if (faults.dropAcks && sentence.kind == SentenceKind::Acknowledgement) return;
    std::string bytes;
    if (faults.garbage) {
        const int count = random.Between(1, kMaxNoiseBytes);
        for (int i = 0; i < count; ++i) {
            int byte = random.Between(0, 254);
            if (byte >= '$') ++byte;  // any byte but the one that starts a sentence
            bytes += static_cast<char>(byte);
        }
    }
    const std::size_t sentenceAt = bytes.size();
    bytes += FramedSentence(sentence.text);
    const bool status = sentence.kind == SentenceKind::SignalStatus;
    if (status && faults.wrongChecksums) bytes += CorruptCopy(sentence.text);
    // Noise, sentence and corrupt copy go in together or not at all. The mark is made only after
    // this check, so none points at dropped bytes.
    if (pending.size() + bytes.size() > kMaxPending) return;
    if (status && statusWritten) marks.push_back({pending.size() + sentenceAt, sentence.text});
    pending += bytes;
}

// The first two fields become 88 and the checksum is never that of the
// copy.
std::string Transmitter::CorruptCopy(const std::string& text) {
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    const std::size_t third = second == std::string::npos ? second : text.find(',', second + 1);
    if (third == std::string::npos) return {};
    // The length first, counted from index 1, takes the name with its comma but not the '$': 6
    // gives "CRMSS,".
    const std::string corrupt = text.substr(1, first) + kCorruptReading + ',' + kCorruptReading + text.substr(third);
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const unsigned wrong = SentenceChecksum(std::string_view(corrupt)) ^ kChecksumFlip;
    return '$' + corrupt + '*' + hexDigits[wrong >> 4] + hexDigits[wrong & 0x0F] + "\r\n";
}

bool Transmitter::Flush(int fd, std::size_t limit, std::size_t* written) {
    std::size_t done = 0;
    while (!pending.empty() && done < limit) {
        const std::size_t want = std::min(pending.size(), limit - done);
        const ssize_t count = ::write(fd, pending.data(), want);
        if (count < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        const auto moved = static_cast<std::size_t>(count);
        // A write of 10 bytes covers offsets 0 to 9, so a mark at 10 stays and becomes 0 for the
        // next write. Marks are in rising order, so those left are at least moved and the
        // subtraction cannot wrap.
        while (!marks.empty() && marks.front().offset < moved) {
            if (statusWritten) statusWritten(marks.front().text);
            marks.pop_front();
        }
        for (StatusMark& mark : marks) mark.offset -= moved;
        pending.erase(0, moved);
        done += moved;
    }
    if (written) *written = done;
    return true;
}

}  // namespace sim
