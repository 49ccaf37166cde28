// The elements of an array variable: those at small non-negative integer indices in a vector (the
// common x[i] of a loop: no hashing, no node per element), the others in a hash map by the
// canonical key of their indices (value.hpp's append_key). An element lives in exactly one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "checktestdata/value.hpp"

namespace ctd {

class array {
public:
    // The vector slot of a key, when the key is one small integer ('i' and 8 bytes, see append_key).
    static std::optional<std::size_t> small_index(const std::string& key) {
        if (key.size() != 1 + sizeof(long) || key[0] != 'i') return std::nullopt;
        long n;
        std::memcpy(&n, key.data() + 1, sizeof n);
        if (n < 0 || n >= max_dense) return std::nullopt;
        return static_cast<std::size_t>(n);
    }

    value* find(const std::string& key) {
        if (const auto i = small_index(key); i && *i < dense_.size()) return present_[*i] ? &dense_[*i] : nullptr;
        const auto it = sparse_.find(key);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    // The element at the one integer index n when it is held in the vector; else null (it may
    // still be in the map: find() says).
    const value* find_small(std::int64_t n) const {
        if (n < 0 || static_cast<std::uint64_t>(n) >= dense_.size() || !present_[static_cast<std::size_t>(n)]) return nullptr;
        return &dense_[static_cast<std::size_t>(n)];
    }
    bool has(const std::string& key) { return find(key) != nullptr; }

    // The element at `key`, added (as integer 0) when absent; `fresh` says which.
    value& add(const std::string& key, bool& fresh) {
        const auto i = small_index(key);
        if (i && *i >= dense_.size() && *i < std::max<std::size_t>(64, 2 * dense_.size())) grow(std::max<std::size_t>(64, 2 * dense_.size()));
        if (i && *i < dense_.size()) {
            fresh = !present_[*i];
            if (fresh) present_[*i] = 1, ++count_;
            return dense_[*i];
        }
        auto [it, added] = sparse_.try_emplace(key);
        fresh = added;
        count_ += added;
        return it->second;
    }

    std::size_t size() const { return count_; }

    // f(key, value) for every element.
    template <class F>
    void each(F f) const {
        std::string key;
        for (std::size_t i = 0; i < dense_.size(); ++i)
            if (present_[i]) {
                key.assign(1, 'i');
                const long n = static_cast<long>(i);
                key.append(reinterpret_cast<const char*>(&n), sizeof n);
                f(key, dense_[i]);
            }
        for (const auto& [k, v] : sparse_) f(k, v);
    }

private:
    static constexpr long max_dense = 1L << 31;

    // The vector grows to `size`, taking over the map's elements that now fall in it.
    void grow(std::size_t size) {
        const std::size_t old = dense_.size();
        dense_.resize(size);
        present_.resize(size, 0);
        for (auto it = sparse_.begin(); it != sparse_.end();) {
            const auto i = small_index(it->first);
            if (i && *i >= old && *i < size) {
                dense_[*i] = std::move(it->second);
                present_[*i] = 1;
                it = sparse_.erase(it);
            } else ++it;
        }
    }

    std::vector<value> dense_;
    std::vector<char> present_;
    std::unordered_map<std::string, value> sparse_;
    std::size_t count_ = 0;
};

}  // namespace ctd
