// The stop of a command on SIGINT or SIGTERM: what is under way finishes, every loop that starts
// runs asks stop_signal() first.
#pragma once

namespace suite {

// While one lives, SIGINT and SIGTERM only set stop_signal(): the command finishes what is under
// way, cleans up and says what is missing. A second signal ends the process at once.
class stop_on_signals {
public:
    stop_on_signals();
    ~stop_on_signals();
    stop_on_signals(const stop_on_signals&) = delete;
    stop_on_signals& operator=(const stop_on_signals&) = delete;

private:
    struct saved;
    saved* old_;
};
int stop_signal();  // the signal received, or 0

}  // namespace suite
