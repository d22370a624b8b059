#pragma once
// What the simulated beacon receiver does with the commands it gets, in time.
//
// It is always tuned one way: searching by itself (the start-up state and
// $GPMSK,,A,,A,n) or fixed to a frequency and bit rate ($GPMSK,f,M,r,M,n). A
// tune picks the station it will lock on, the strongest one that fits (any
// station when searching, one within 0.25 kHz and at that rate when fixed),
// and the moment the lock comes: a search takes the search time, a fixed
// tune settles in that time or 2 s, whichever is less. With nothing that
// fits it never locks. Every tune restarts that and acknowledges at once.
//
// Status sentences come every status-interval seconds from the tune on (none
// for 0), each followed by a full-status sentence while one was asked for.
// Every reading is computed for the moment it falls due, not the moment the
// loop gets round to it, so a late wake-up on a loaded machine never turns an
// unlocked reading into a locked one and a seeded run repeats exactly.
//
// A station can be chosen by its identifier (the first site with it that
// fits), and a search can move on to another station while it stays locked,
// as a receiver that finds a stronger one does.
//
// Locked readings stay within 1 of the station's own level (SNR 11 or more),
// unlocked ones are weak with an SNR of at most 5, so the lock threshold of 7
// is never crossed by noise. A fade makes the readings of a locked station
// unlocked ones for a while, on the station's frequency and rate.
#include <chrono>
#include <string>
#include <vector>

#include "receiver/receiver_command.h"
#include "sim/heard_signal.h"
#include "sim/random_source.h"
#include "sim/station_list.h"

namespace sim {

using Clock = std::chrono::steady_clock;
using ReceiverCommand = kvSReceiverCommand;

enum class SentenceKind { Acknowledgement, SignalStatus, FullStatus };

struct OutgoingSentence {
    SentenceKind kind;
    std::string text;  // "$PCSI,ACK": without checksum and line end
};

struct ModelSettings {
    double searchSeconds = 4.0;
    bool channelField = false;  // $CRMSS with decimals and a channel field
    int stationId = 0;          // locked on where it fits; 0: the strongest
    int switchToId = 0;         // a search moves on to this station; 0: never
    double switchAfterSeconds = 0.0;  // that long after the lock
    bool countStrength = false;  // strengths 10, 11 ... 99, 10 ... one per status
    // In the stations' order; empty: every station heard at a level drawn
    // from the seed. A station not heard is never locked on.
    std::vector<HeardSignal> signals;
    double fadeAfterSeconds = 0.0;  // from the start, the lock fades for fadeSeconds; 0: never
    double fadeSeconds = 0.0;
};

class ReceiverModel {
public:
    ReceiverModel(std::vector<Station> stations, const ModelSettings& settings, std::uint64_t seed,
                  Clock::time_point now);

    void Handle(const ReceiverCommand& command, Clock::time_point now, std::vector<OutgoingSentence>& out);
    // Sends what has fallen due by now.
    void Advance(Clock::time_point now, std::vector<OutgoingSentence>& out);
    // When the next sentence falls due; time_point::max() when none will.
    Clock::time_point NextDue() const { return nextStatusAt; }

private:
    struct Level {
        int strength;
        int signalToNoise;
        bool heard = true;
    };
    struct Reading {
        double strength;
        double signalToNoise;
        double frequencyKHz;
        int bitRate;
        int stationId;  // 0 when not locked
        bool locked;
    };

    void Tune(const ReceiverCommand& command, Clock::time_point now);
    int ChooseStation() const;
    void SwitchIfDue(Clock::time_point when);
    bool LockedAt(Clock::time_point when) const;
    bool FadedAt(Clock::time_point when) const { return when >= fadeFrom && when < fadeUntil; }
    Reading Read(Clock::time_point when);
    double Jitter(double level, double spread);
    std::string SignalStatusText(const Reading& reading) const;
    std::string FullStatusText(const Reading& reading, Clock::time_point when) const;

    std::vector<Station> stations;
    std::vector<Level> levels;
    ModelSettings settings;
    RandomSource random;

    ReceiverCommand tuning;  // the last tune; searching at start
    Clock::time_point tunedAt;
    int target = -1;  // station it will lock on, -1 for none
    Clock::time_point lockAt;
    int preferredId = 0;  // settings.stationId, then settings.switchToId
    bool switched = false;
    Clock::duration statusPeriod{};
    Clock::time_point nextStatusAt = Clock::time_point::max();
    bool fullStatus = false;
    int statusCount = 0;
    Clock::time_point fadeFrom = Clock::time_point::max();
    Clock::time_point fadeUntil = Clock::time_point::max();
};

}  // namespace sim
