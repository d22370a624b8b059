/*
 * Keeps the installed frontend in one process-wide atomic pointer, which it never deletes.
 */
#include "platform/window/frontend.h"

#include <atomic>

namespace {
std::atomic<kvIWindowFrontend*> installedFrontend{nullptr};
}

void kvSetWindowFrontend(kvIWindowFrontend* frontend) { installedFrontend = frontend; }

kvIWindowFrontend* kvGetWindowFrontend() { return installedFrontend.load(); }
