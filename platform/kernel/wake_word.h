#pragma once
// Wake words: 32-bit counters that waiters sleep on with a futex. Every set of
// an event and every release of a mutex bumps the word its waiters sleep on
// and wakes them; a waiter reads the word before it tests the objects, so a
// bump between its test and its sleep makes the sleep return at once.
//
// Unnamed objects use the one word of this process; named objects use the
// word of their directory, which lives in shared memory so that a bump in
// one process wakes sleepers in all of them.
#include <chrono>
#include <cstdint>
#include <optional>

// The word of this process.
std::uint32_t* ProcessWakeWord();

// Makes Bump(ProcessWakeWord()) reach sleepers on word too, so a wait on a
// mix of unnamed and named objects can sleep on the named ones' word.
// Registered words must stay mapped for the rest of the process.
void RegisterSharedWakeWord(std::uint32_t* word);

// Bumps word and wakes every thread sleeping on it, in any process.
void BumpWakeWord(std::uint32_t* word);
// Bumps the process word and every registered shared word.
void BumpEveryWakeWord();

std::uint32_t ReadWakeWord(std::uint32_t* word);

// Sleeps while *word still holds seen, at most timeout (none: no limit).
// Returns early on a bump, a signal or a spurious wake; callers test again.
void SleepOnWakeWord(std::uint32_t* word, std::uint32_t seen, std::optional<std::chrono::nanoseconds> timeout);
