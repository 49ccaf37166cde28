// The one thread pool of the suite: a piece of work on several threads at once. Each caller's
// `work` takes its items itself (an atomic index), so the pool holds no queue.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace support {

// Runs `work` on `threads` threads at once, this one among them, and returns when every one has
// returned. Fewer than one thread counts as one.

// The same, each thread given its number (0 is this one): for work that holds a resource per
// thread, such as a core.
inline void on_numbered_threads(int threads, const std::function<void(std::size_t)>& work) {
    std::vector<std::thread> pool;
    for (int w = 1; w < threads; ++w) pool.emplace_back(work, static_cast<std::size_t>(w));
    work(0);
    for (auto& t : pool) t.join();
}

inline void on_threads(int threads, const std::function<void()>& work) {
    on_numbered_threads(threads, [&](std::size_t) { work(); });
}

}  // namespace support
