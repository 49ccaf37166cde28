// Test probe for the driver: recurses to the depth it reads (about 200 bytes of stack a level),
// throws on -1, or writes to an unmapped address on -2, so the tests can see the private stack,
// the stop on an exhausted stack, the exception stop, and a fault that is not the stack's.
#include <cstdint>
#include <iostream>
#include <new>

#include "driver/driver.hpp"

namespace {

std::int64_t descend(std::int64_t depth) {
    volatile char frame[160];  // keeps each level's frame from being optimised away
    frame[depth % 160] = static_cast<char>(depth);
    if (depth == 0) return frame[0];
    return descend(depth - 1) + frame[depth % 160];
}

}  // namespace

int main() {
    return drv::each_test_wide_count([] {
        const auto depth = drv::read<std::int64_t>("a depth");
        if (depth == -2) {
            // Unmapped, and not null: a null store would stop at the sanitizer's null check first.
            volatile char* volatile nowhere = reinterpret_cast<char*>(std::uintptr_t{16});
            *nowhere = 1;
        }
        if (depth < 0) throw std::bad_alloc();
        std::cout << descend(depth) << '\n';
    });
}
