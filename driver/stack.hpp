// Runs a deliverable's solving code on a private 256 MiB stack, on the calling thread.
// The recursive trie walks need depth up to the longest string; RLIMIT_STACK may be as low as 8 MiB.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <exception>
#include <new>
#include <type_traits>

#if !defined(__x86_64__)
#include <pthread.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define DRV_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRV_ASAN_FIBERS 1
#endif
#endif
#ifdef DRV_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif

namespace drv {

#ifdef DRV_ASAN_FIBERS
// Instrumented frames carry redzones and run several times larger; the reserve grows with them.
inline constexpr std::size_t stack_reserve = std::size_t{1} << 30;
#else
inline constexpr std::size_t stack_reserve = std::size_t{256} << 20;
#endif
inline constexpr std::size_t stack_guard = std::size_t{64} << 10;

[[noreturn]] inline void fail(const char* what);  // driver.hpp

namespace detail {

struct stack_call {
    void (*body)(void*);
    void* arg;
    char* bottom;
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
};

// Exceptions end here: on the private stack, unwinding must not cross back to the caller's.
inline void run_body(stack_call& c) {
    try {
        c.body(c.arg);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unexpected exception");
    }
}

// First frame on the private stack.
inline void stack_entry(void* p) {
    auto& c = *static_cast<stack_call*>(p);
#ifdef DRV_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &c.caller_bottom, &c.caller_size);
#endif
    run_body(c);
#ifdef DRV_ASAN_FIBERS
    __sanitizer_start_switch_fiber(nullptr, c.caller_bottom, c.caller_size);  // this stack is done
#endif
}

#if defined(__x86_64__)
// Points rsp at top, calls entry(arg) there, and restores rsp (kept in callee-saved rbx).
__attribute__((noinline)) inline void call_on_stack(char* top, void (*entry)(void*), void* arg) {
    asm volatile(
        "movq %%rsp, %%rbx\n\t"
        "movq %0, %%rsp\n\t"
        "movq %2, %%rdi\n\t"
        "callq *%1\n\t"
        "movq %%rbx, %%rsp\n\t"
        :
        : "r"(top), "r"(entry), "r"(arg)
        : "rbx", "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc", "xmm0", "xmm1",
          "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
          "xmm14", "xmm15", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}
#endif

}  // namespace detail

// Calls f() with stack_reserve bytes of stack; pages are committed only as the recursion touches them.
template <class F>
void on_big_stack(F&& f) {
    using body_t = std::remove_reference_t<F>;
    detail::stack_call call{[](void* p) { (*static_cast<body_t*>(p))(); },
                            const_cast<void*>(static_cast<const void*>(&f)), nullptr};
#if defined(__x86_64__)
    void* mem = mmap(nullptr, stack_reserve + stack_guard, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED) {
        // An address-space cap below the reserve (a judge's memory limit): keep the caller's stack,
        // which is all such a judge gives; only very deep recursion can then run out of it.
        detail::run_body(call);
        return;
    }
    mprotect(mem, stack_guard, PROT_NONE);  // an overflow faults instead of overwriting memory
    call.bottom = static_cast<char*>(mem) + stack_guard;
    char* top = call.bottom + stack_reserve;  // 16-byte aligned: mmap returns whole pages
#ifdef DRV_ASAN_FIBERS
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, call.bottom, stack_reserve);
#endif
    detail::call_on_stack(top, detail::stack_entry, &call);
#ifdef DRV_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    munmap(mem, stack_reserve + stack_guard);
#else
    // Elsewhere: the same stack on a thread the caller waits for; the solving code still runs on one thread.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_reserve);
    pthread_t th;
    if (pthread_create(&th, &attr, [](void* p) -> void* { detail::stack_entry(p); return nullptr; }, &call) != 0)
        fail("cannot start the solver stack");
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
#endif
}

}  // namespace drv
