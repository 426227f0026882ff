// Ctrl-C and SIGTERM during a headless run: the run stops at the next frame and unwinds, so
// the temporary folders it made are removed, instead of the process dying where it stands.
#pragma once

namespace brickyard {

class InterruptGuard {
public:
    // Catches SIGINT and SIGTERM while this lives; the previous handlers come back after.
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Whether a signal arrived since the guard was made. Async-signal-safe to set, read anywhere.
    static bool interrupted();
    // The exit code of a run that stopped for it (128 + the signal's number).
    static int exit_code();
};

}  // namespace brickyard
