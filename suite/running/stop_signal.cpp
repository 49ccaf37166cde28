// The signal handlers of stop_on_signals: async-signal-safe, a flag and a time.
#include "suite/running/stop_signal.hpp"

#include <signal.h>
#include <time.h>

#include <atomic>

namespace suite {

namespace {

std::atomic<int> received{0};
std::atomic<long long> received_at{0};  // steady milliseconds of the first signal

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A second signal a while after the first ends the suite at once. One sent to the process and to
// its group together (as `timeout` does) arrives twice within microseconds: that is one request.
extern "C" void on_stop(int sig) {
    if (received == 0) {
        received_at = now_ms();
        received = sig;
    } else if (now_ms() - received_at > 500) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

}  // namespace

struct stop_on_signals::saved {
    struct sigaction interrupt {}, terminate {};
};

stop_on_signals::stop_on_signals() : old_(new saved) {
    received = 0;
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_->interrupt);
    sigaction(SIGTERM, &sa, &old_->terminate);
}

stop_on_signals::~stop_on_signals() {
    sigaction(SIGINT, &old_->interrupt, nullptr);
    sigaction(SIGTERM, &old_->terminate, nullptr);
    delete old_;
}

int stop_signal() { return received; }

}  // namespace suite
