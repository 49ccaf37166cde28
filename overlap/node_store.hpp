// Bulk storage for trie nodes: fixed-size chunks that never move (so references stay valid while
// the store grows), backed by huge pages where the kernel offers them. O(1) per node.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace overlap {

template <class T>
class node_store {
    static_assert(std::is_trivially_destructible_v<T>, "chunks are freed without running destructors");

public:
    // A chunk fills whole huge pages; the divisions below are by a constant.
    static constexpr std::size_t chunk_bytes = std::size_t{8} << 20;
    static constexpr std::size_t chunk_size = chunk_bytes / sizeof(T);

    node_store() = default;
    node_store(const node_store&) = delete;
    node_store& operator=(const node_store&) = delete;
    ~node_store() {
        for (T* c : chunks_) std::free(c);
    }

    std::size_t capacity() const { return chunks_.size() * chunk_size; }
    T& operator[](std::size_t i) { return chunks_[i / chunk_size][i % chunk_size]; }

    // Makes index i addressable; earlier references stay valid. The contents start unspecified.
    void ensure(std::size_t i) {
        while (i >= capacity()) {
            void* p = std::aligned_alloc(huge, chunk_bytes);
            if (!p) throw std::bad_alloc();
            madvise(p, chunk_bytes, MADV_HUGEPAGE);  // fewer page faults for a structure this large
            chunks_.push_back(static_cast<T*>(p));
        }
    }

private:
    static constexpr std::size_t huge = std::size_t{2} << 20;
    std::vector<T*> chunks_;
};

}  // namespace overlap
