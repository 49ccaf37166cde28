// The one thread pool of the suite: a piece of work on several threads at once. Each caller's
// `work` takes its items itself (an atomic index), so the pool holds no queue.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace support {

// Runs `work` on `threads` threads at once, this one among them, and returns when every one has
// returned. Fewer than one thread counts as one.
inline void on_threads(int threads, const std::function<void()>& work) {
    std::vector<std::thread> pool;
    for (int w = 1; w < threads; ++w) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace support
