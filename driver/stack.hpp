// Runs a deliverable's solving code on a private 256 MiB stack, on the calling thread.
// The recursive trie walks need depth up to the longest string; RLIMIT_STACK may be as low as 8 MiB.
// Input deeper than the stack holds stops with the bad-input status instead of a crash.
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

#ifndef DELIVERABLE_NAME
#define DELIVERABLE_NAME "solver"
#endif

namespace drv {

#ifdef DRV_ASAN_FIBERS
// Instrumented frames carry redzones and run several times larger; the reserve grows with them.
inline constexpr std::size_t stack_reserve = std::size_t{1} << 30;
#else
inline constexpr std::size_t stack_reserve = std::size_t{256} << 20;
#endif
inline constexpr std::size_t stack_guard = std::size_t{64} << 10;

// Status of a stop on input outside the contract; distinct from 1, the losing verdict's status.
inline constexpr int bad_input_status = 3;

[[noreturn]] inline void fail(const char* what);  // driver.hpp

namespace detail {

// The guard below the private stack, once it exists; [0, 0) before.
inline std::uintptr_t guard_lo = 0, guard_hi = 0;
inline struct sigaction previous_fault_action {};

// A fault in the guard, or (on the caller's stack, when the private one could not be mapped) next
// to the stack pointer, is recursion beyond the stack: the input is deeper than the contract. Only
// async-signal-safe calls here, so output still buffered is dropped. Any other fault goes to the
// handler that was there before (the default action, or a sanitizer's report): the access runs
// again under it.
inline void on_fault(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    bool exhausted = addr >= guard_lo && addr < guard_hi;
#if defined(__x86_64__)
    constexpr std::uintptr_t near = std::uintptr_t{1} << 20;  // the kernel's gap below a stack
    const auto sp = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
    exhausted = exhausted || (addr < sp + near && addr + near > sp);
#else
    (void)context;
#endif
    if (!exhausted) {
        sigaction(sig, &previous_fault_action, nullptr);
        return;
    }
    static constexpr char line[] = DELIVERABLE_NAME ": input too deep: recursion exhausted the solver stack\n";
    [[maybe_unused]] auto written = write(STDERR_FILENO, line, sizeof line - 1);
    _exit(bad_input_status);
}

// The handler runs on a stack of its own: the exhausted one has no room left for it.
inline void catch_exhausted_stack() {
    static char handler_stack[std::size_t{64} << 10];
    stack_t alt{};
    alt.ss_sp = handler_stack;
    alt.ss_size = sizeof handler_stack;
    sigaltstack(&alt, nullptr);
    struct sigaction act {};
    act.sa_sigaction = on_fault;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&act.sa_mask);
    sigaction(SIGSEGV, &act, &previous_fault_action);
}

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
    detail::catch_exhausted_stack();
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
    detail::guard_lo = reinterpret_cast<std::uintptr_t>(mem);
    detail::guard_hi = detail::guard_lo + stack_guard;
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
    detail::guard_lo = detail::guard_hi = 0;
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
