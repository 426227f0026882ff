/*
 * Records SIGINT or SIGTERM in a flag for callers to poll while a guard lives, and puts the
 * previous handlers back when it is destroyed.
 */
#include "main/interrupt.h"

#include <csignal>

namespace brickyard {

namespace {

// Volatile sig_atomic_t, because a signal handler may store to it at any moment.
volatile std::sig_atomic_t caught_signal = 0;
struct sigaction previous_int, previous_term;

extern "C" void on_signal(int number) { caught_signal = number; }

}  // namespace

InterruptGuard::InterruptGuard() {
    caught_signal = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
}

bool InterruptGuard::interrupted() { return caught_signal != 0; }

// SIGINT, number 2, gives 130.
int InterruptGuard::exit_code() { return 128 + caught_signal; }

}  // namespace brickyard
