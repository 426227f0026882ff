#include "game/interrupt.h"

#include <atomic>
#include <csignal>

namespace brickyard {

namespace {

// Read by the simulator's worker threads too: a lock-free atomic is safe both from the signal
// handler and across threads (a volatile sig_atomic_t is only the former).
std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction previous_int, previous_term;

extern "C" void on_signal(int number) { caught_signal.store(number, std::memory_order_relaxed); }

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

bool InterruptGuard::interrupted() { return caught_signal.load(std::memory_order_relaxed) != 0; }

int InterruptGuard::exit_code() { return 128 + caught_signal.load(std::memory_order_relaxed); }

}  // namespace brickyard
