// Rotation weighted-sum task: reading one test, and the two's-complement arithmetic the solvers
// carry their sums in. Reading is O(n).
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "driver/driver.hpp"

namespace rotation {

// Sums, products and differences modulo 2^k of a k-bit signed type: done on the unsigned type and
// converted back, so a sum that leaves the range wraps instead of being undefined.
template <class T>
T wrap_add(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}

template <class T>
T wrap_sub(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
}

template <class T>
T wrap_mul(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
}

// n, then the n values. The array grows with what was read, so a count larger than the input
// stops at the missing value instead of sizing a container first.
template <class Size, class Value>
std::vector<Value> read_test() {
    const Size n = drv::read_size<Size>("array length");
    std::vector<Value> a;
    a.reserve(static_cast<std::size_t>(std::min<Size>(n, Size{1} << 20)));
    for (Size i = 0; i < n; ++i) a.push_back(drv::read<Value>("array value"));
    return a;
}

}  // namespace rotation
