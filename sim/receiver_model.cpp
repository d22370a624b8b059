/*
 * Simulates a receiver by turning commands and passing time into sentences appended to the
 * caller's list. Tune sets the target station, the lock time and the next status time; Handle runs
 * it for a command, and the constructor runs it once so that these are set from the start. Advance
 * sends the periodic status. Status texts are built from Read, which works out lock, fade and
 * switch for a given moment. Times come from the caller, and random values from one generator in
 * call order, so a run repeats only if its commands and times do.
 */
#include "sim/receiver_model.h"

#include <algorithm>
#include <cmath>

#include "receiver/receiver_protocol.h"

namespace sim {

namespace {

constexpr double kFrequencyToleranceKHz = 0.25;
// Upper limit: a search time of 4 s gives 2 s for a fixed frequency, one of 1 s stays 1 s.
constexpr double kFixedTuneSettleSeconds = 2.0;

// Station levels drawn from the seed: strong enough to lock with room to spare.
constexpr int kMinStrength = 30, kMaxStrength = 60;
constexpr int kMinLockedSnr = 12, kMaxLockedSnr = 24;
// Unlocked: weak and noisy, SNR never above 5.
constexpr int kMinWeakStrength = 3, kMaxWeakStrength = 12;
constexpr int kMaxUnlockedSnr = 5;
// --count-strength: 10 to 99, so a reader can tell each report from the last.
constexpr int kCountedStrengthLow = 10, kCountedStrengths = 90;

Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

LONG Whole(double value) { return static_cast<LONG>(std::lround(value)); }

// The reply as the receiver's protocol writes it.
std::string Written(const kvSReceivedSentence& reply) {
    const std::optional<kvCSentenceWriter> writer = WriteReply(BeaconReceiverProtocol(), reply);
    return writer ? writer->Sentence() : std::string();
}

kvSReceivedSentence Reply(kvEReceivedKind kind) {
    kvSReceivedSentence reply;
    reply.kind = kind;
    return reply;
}

}  // namespace

ReceiverModel::ReceiverModel(std::vector<Station> stationList, const ModelSettings& modelSettings,
                             std::uint64_t seed, Clock::time_point now)
    : stations(std::move(stationList)), settings(modelSettings), random(seed), preferredId(modelSettings.stationId) {
    for (std::size_t i = 0; i < stations.size(); ++i) {
        // Both values are drawn even if a signal replaces them below, so a given level does not
        // shift the draws of later stations. Braces evaluate left to right, which fixes strength
        // before SNR.
        Level level{random.Between(kMinStrength, kMaxStrength), random.Between(kMinLockedSnr, kMaxLockedSnr)};
        if (i < settings.signals.size()) {
            const HeardSignal& signal = settings.signals[i];
            if (!signal.fromSeed) level = {signal.strength, signal.signalToNoise};
            level.heard = signal.heard;
        }
        levels.push_back(level);
    }
    if (settings.fadeAfterSeconds > 0) {
        fadeFrom = now + Seconds(settings.fadeAfterSeconds);
        fadeUntil = fadeFrom + Seconds(settings.fadeSeconds);
    }
    // A search on both frequency and rate with interval 0: the model begins to lock at once but
    // sends no periodic status until a client tunes it.
    ReceiverCommand search;
    search.statusInterval = 0;
    Tune(search, now);
}

void ReceiverModel::Handle(const ReceiverCommand& command, Clock::time_point now,
                           std::vector<OutgoingSentence>& out) {
    switch (command.kind) {
    case kvECommandKind::kTune:
        Tune(command, now);
        out.push_back({SentenceKind::Acknowledgement, Written(Reply(kvEReceivedKind::kAcknowledgement))});
        break;
    case kvECommandKind::kFullStatusOn:
        fullStatus = true;
        out.push_back({SentenceKind::FullStatus, FullStatusText(Read(now), now)});
        break;
    case kvECommandKind::kFullStatusOff:
        fullStatus = false;
        break;
    }
}

void ReceiverModel::Advance(Clock::time_point now, std::vector<OutgoingSentence>& out) {
    if (nextStatusAt > now) return;
    const Clock::time_point due = nextStatusAt;
    // Read as of the due time, not the call time, so a late call does not alter lock or elapsed
    // seconds. Both sentences share this reading and therefore agree.
    Reading reading = Read(due);
    if (settings.countStrength) reading.strength = kCountedStrengthLow + statusCount++ % kCountedStrengths;
    out.push_back({SentenceKind::SignalStatus, SignalStatusText(reading)});
    if (fullStatus) out.push_back({SentenceKind::FullStatus, FullStatusText(reading, due)});
    // Missed periods (a stalled process) are skipped, not sent in a burst.
    nextStatusAt = due + statusPeriod;
    if (nextStatusAt <= now) nextStatusAt = now + statusPeriod;
}

// Restarts the settling time even if the same station is chosen again. The full status setting is
// left as it was.
void ReceiverModel::Tune(const ReceiverCommand& command, Clock::time_point now) {
    tuning = command;
    tunedAt = now;
    target = ChooseStation();
    const double settle = tuning.frequencyFixed ? std::min(settings.searchSeconds, kFixedTuneSettleSeconds)
                                                : settings.searchSeconds;
    lockAt = now + Seconds(settle);
    statusPeriod = Seconds(tuning.statusInterval);
    // Interval 0 puts the next status at the end of time, so Advance returns early.
    nextStatusAt = tuning.statusInterval > 0 ? now + statusPeriod : Clock::time_point::max();
}

// Returns an index into stations, and into levels, which runs parallel to it; -1 means nothing
// matches and the model never locks. The preferred station wins at once, but only if it passes the
// filters; otherwise the strongest does, and the earlier one on a tie.
int ReceiverModel::ChooseStation() const {
    int best = -1;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const Station& station = stations[i];
        // The small extra term absorbs floating-point error at the edge: with a station at 313.0,
        // a tune to 313.25 matches and one to 313.3 does not.
        if (tuning.frequencyFixed &&
            std::fabs(station.frequencyKHz - tuning.frequencyKHz) > kFrequencyToleranceKHz + 1e-9)
            continue;
        if (tuning.rateFixed && station.bitRate != tuning.bitRate) continue;
        if (!levels[i].heard) continue;
        if (preferredId != 0 && station.stationId == preferredId) return static_cast<int>(i);
        if (best < 0 || levels[i].strength > levels[static_cast<std::size_t>(best)].strength)
            best = static_cast<int>(i);
    }
    return best;
}

// Once, while searching and locked: the search moves on to the other station
// without losing the lock.
void ReceiverModel::SwitchIfDue(Clock::time_point when) {
    // The wait counts from lockAt, so a new tune before the switch starts it again.
    if (switched || settings.switchToId == 0 || tuning.frequencyFixed || !LockedAt(when)) return;
    if (when < lockAt + Seconds(settings.switchAfterSeconds)) return;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (stations[i].stationId != settings.switchToId) continue;
        target = static_cast<int>(i);
        // Later searches then also choose this station instead of going back to the first.
        preferredId = settings.switchToId;
        switched = true;
        return;
    }
}

bool ReceiverModel::LockedAt(Clock::time_point when) const { return target >= 0 && when >= lockAt; }

// With a spread of 1, whole steps give -1, 0 or 1, while tenths run from -1.0 to 0.9 because the
// upper end is excluded.
double ReceiverModel::Jitter(double level, double spread) {
    if (settings.channelField) return level + random.TenthsBetween(-spread, spread);
    const int whole = static_cast<int>(spread);
    return level + random.Between(-whole, whole);
}

// Not a plain query: it may carry out the switch and it uses up random draws, so an extra call
// changes the values that follow. The switch comes first so that the reading already shows the new
// station.
ReceiverModel::Reading ReceiverModel::Read(Clock::time_point when) {
    SwitchIfDue(when);
    Reading reading{};
    reading.locked = LockedAt(when) && !FadedAt(when);
    if (reading.locked) {
        const auto index = static_cast<std::size_t>(target);
        reading.strength = Jitter(levels[index].strength, 1.0);
        reading.signalToNoise = Jitter(levels[index].signalToNoise, 1.0);
        // A fixed value is reported as commanded: tuned to 313.2, a station at 313.0 still reads
        // 313.2.
        reading.frequencyKHz = tuning.frequencyFixed ? tuning.frequencyKHz : stations[index].frequencyKHz;
        reading.bitRate = tuning.rateFixed ? tuning.bitRate : stations[index].bitRate;
        reading.stationId = stations[index].stationId;
        return reading;
    }
    if (settings.channelField) {
        // The upper end is excluded, so the added 1 gives 3.0 to 12.9 here and 0.0 to 5.9 for SNR.
        reading.strength = random.TenthsBetween(kMinWeakStrength, kMaxWeakStrength + 1);
        reading.signalToNoise = random.TenthsBetween(0, kMaxUnlockedSnr + 1);
    } else {
        reading.strength = random.Between(kMinWeakStrength, kMaxWeakStrength);
        reading.signalToNoise = random.Between(0, kMaxUnlockedSnr);
    }
    // A fade hides the signal but keeps the target, so the held station's frequency and rate are
    // still reported. During a search there is no such station, and values not fixed by the
    // command read 0.
    const Station* held = LockedAt(when) ? &stations[static_cast<std::size_t>(target)] : nullptr;  // faded
    reading.frequencyKHz = tuning.frequencyFixed ? tuning.frequencyKHz : held ? held->frequencyKHz : 0.0;
    reading.bitRate = tuning.rateFixed ? tuning.bitRate : held ? held->bitRate : 0;
    return reading;
}

// $CRMSS,27,18,313.0,100  or, with the channel field,  $CRMSS,32.1,43.2,312.5,100,1
std::string ReceiverModel::SignalStatusText(const Reading& reading) const {
    kvSReceivedSentence reply = Reply(kvEReceivedKind::kSignalStatus);
    // Rounded to the nearest whole number: 27.6 becomes 28.
    reply.signalStatus = {Whole(reading.strength), Whole(reading.signalToNoise), reading.frequencyKHz, reading.bitRate};
    std::optional<kvCSentenceWriter> writer = WriteReply(BeaconReceiverProtocol(), reply);
    if (!writer) return {};
    if (settings.channelField) {
        // A newer receiver's form: decibels with a decimal, and its channel.
        writer->Reword(0, OneDecimal(reading.strength));
        writer->Reword(1, OneDecimal(reading.signalToNoise));
        writer->Integer(1);
    }
    return writer->Sentence();
}

// $PCSI,CS0,BCN,12,313.0,M,100,LOCK,45,18,OK,1,491,V1.0,1
// Fields: type, seconds since the tune, frequency, tune mode, bit rate, lock
// state, strength, SNR, health, status interval, station id, firmware,
// channel. Texts never hold blanks: a reader may cut a sentence at one.
std::string ReceiverModel::FullStatusText(const Reading& reading, Clock::time_point when) const {
    kvSReceivedSentence reply = Reply(kvEReceivedKind::kFullStatus);
    kvSFullStatus& status = reply.fullStatus;
    status.field1 = L"BCN";
    // Whole seconds, cut off rather than rounded: 12.9 s reads 12.
    status.field2 = static_cast<LONG>(std::chrono::duration_cast<std::chrono::seconds>(when - tunedAt).count());
    status.frequency = reading.frequencyKHz;
    status.field4 = tuning.frequencyFixed ? L"M" : L"A";
    status.mskRate = reading.bitRate;
    status.field6 = reading.locked ? L"LOCK" : L"SRCH";
    status.signalStrength = Whole(reading.strength);
    status.signalToNoise = Whole(reading.signalToNoise);
    status.field9 = L"OK";
    status.field10 = tuning.statusInterval;
    status.stationId = reading.stationId;
    status.field12 = L"V1.0";
    status.field13 = 1;
    return Written(reply);
}

}  // namespace sim
