#include "sim/transmitter.h"

#include <unistd.h>

#include <cerrno>

#include "sim/nmea_text.h"

namespace sim {

void Transmitter::Send(const OutgoingSentence& sentence) {
    if (faults.silent) return;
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
    bytes += FrameSentence(sentence.text);
    if (pending.size() + bytes.size() > kMaxPending) return;
    pending += bytes;
}

bool Transmitter::Flush(int fd) {
    while (!pending.empty()) {
        const ssize_t written = ::write(fd, pending.data(), pending.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        pending.erase(0, static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace sim
