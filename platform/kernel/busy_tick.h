#pragma once
// The busy tick: while a thread shows the wait cursor and blocks in one of
// this layer's waits (Sleep, the object waits, a serial read or write), the
// wait wakes at least every kBusyTickSliceMs and runs the thread's tick, so a
// frontend can keep its screen alive. The window layer sets the tick when the
// wait cursor shows and clears it when the cursor goes back; the logic that
// waits knows nothing of it.
#include <chrono>
#include <optional>

constexpr unsigned kBusyTickSliceMs = 50;  // half the 100 ms promised to frontends

using kvBusyTickFunction = void (*)();

// The calling thread's tick; nullptr removes it.
void kvSetThreadBusyTick(kvBusyTickFunction tick);
// How long a wait on this thread may block before it runs the tick; none
// while no tick is set (or while the tick itself runs).
std::optional<std::chrono::milliseconds> kvBusyTickSlice();
// Runs the calling thread's tick when one is set and it is due; never nests.
void kvRunBusyTick();
