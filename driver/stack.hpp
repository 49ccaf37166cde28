// Runs a deliverable's solving code on a private 256 MiB stack, on the calling thread.
// The recursive trie walks need depth up to the longest string; RLIMIT_STACK may be as low as 8 MiB.
#pragma once

#include <sys/mman.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define DRV_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define DRV_ASAN_FIBERS 1
#endif
#endif

namespace drv {

inline constexpr std::size_t stack_reserve = std::size_t{256} << 20;
inline constexpr std::size_t stack_guard = std::size_t{64} << 10;

[[noreturn]] inline void fail(const char* what);  // driver.hpp

namespace detail {

struct fiber {
    ucontext_t caller{}, callee{};
    void (*body)(void*) = nullptr;
    void* arg = nullptr;
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
};
inline fiber* current_fiber = nullptr;

inline void fiber_entry() {
    fiber& f = *current_fiber;
#ifdef DRV_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &f.caller_bottom, &f.caller_size);
#endif
    // Unwinding cannot cross the context boundary, so exceptions end here.
    try {
        f.body(f.arg);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    }
#ifdef DRV_ASAN_FIBERS
    __sanitizer_start_switch_fiber(nullptr, f.caller_bottom, f.caller_size);
#endif
}

}  // namespace detail

// Calls f() with stack_reserve bytes of stack; pages are committed only as the recursion touches them.
template <class F>
void on_big_stack(F&& f) {
    void* mem = mmap(nullptr, stack_reserve + stack_guard, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED) fail("cannot reserve the solver stack");
    mprotect(mem, stack_guard, PROT_NONE);  // overflow faults instead of overwriting the heap
    char* base = static_cast<char*>(mem) + stack_guard;

    detail::fiber fib;
    using body_t = std::remove_reference_t<F>;
    fib.body = [](void* p) { (*static_cast<body_t*>(p))(); };
    fib.arg = const_cast<void*>(static_cast<const void*>(&f));
    getcontext(&fib.callee);
    fib.callee.uc_stack.ss_sp = base;
    fib.callee.uc_stack.ss_size = stack_reserve;
    fib.callee.uc_link = &fib.caller;
    makecontext(&fib.callee, detail::fiber_entry, 0);
    detail::fiber* outer = detail::current_fiber;
    detail::current_fiber = &fib;
#ifdef DRV_ASAN_FIBERS
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, base, stack_reserve);
#endif
    swapcontext(&fib.caller, &fib.callee);
#ifdef DRV_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    detail::current_fiber = outer;
    munmap(mem, stack_reserve + stack_guard);
}

}  // namespace drv
