/*
 * Keeps the path of one unfinished temporary in static storage, so that a signal handler can
 * delete it and then end the process through the signal's default action.
 */
#include "interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace vespik_file {

namespace {

// A plain array: the handler may only read it.
char pending[4096];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void remove_pending(int signal_number) {
    if (have_pending)
        std::remove(pending);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

void remove_on_interrupt(const output &out) {
    // Standard output has no temporary, and a path too long for the array is not cut short.
    if (out.temporary.empty() || out.temporary.size() >= sizeof pending)
        return;
    std::memcpy(pending, out.temporary.c_str(), out.temporary.size() + 1);
    // Raised only after the copy, so the handler finds a whole path.
    have_pending = 1;
    for (int signal_number : {SIGINT, SIGTERM})
        std::signal(signal_number, remove_pending);
#ifdef SIGHUP
    std::signal(SIGHUP, remove_pending);
#endif
}

void forget_on_interrupt() {
    have_pending = 0;
}

} // namespace vespik_file
