// large_stack.hpp -- deep recursion beyond the caller's stack.  A recursive
// operation's entry point sets a budget on the stack it is called on; the
// recursion compares its stack pointer with the budget's limit on its
// expensive path, and once beyond it continues that call on a large stack of
// the library's own, reserved once and lazily.  On the large stack no second
// switch happens: the call goes on there until the large stack itself is
// nearly used up, which ends the process with a message on standard error
// and status 1.  Whatever ends the process while a call runs on the large
// stack goes through exitProcess(), which leaves it first.
//
// The utility knows nothing of the data it serves, so that every library
// that recurses can compile this file with hidden symbols and have a budget
// and a large stack of its own.  State is global: the libraries are used
// from one thread at a time.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zorle::deep {

// The address below which the recursion stops using the stack it runs on;
// 0 while no entry point is active, so that nothing is ever beyond it.
extern uintptr_t stackLimit;
// The name of the entry point that set the budget, for the fatal message.
extern const char *entryName;

// The caller's stack pointer (its frame, once inlined).
inline uintptr_t stackPointer() noexcept {
#if defined(__x86_64__)
    uintptr_t sp;
    asm("movq %%rsp, %0" : "=r"(sp));
    return sp;
#elif defined(__aarch64__)
    uintptr_t sp;
    asm("mov %0, sp" : "=r"(sp));
    return sp;
#else
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

// True when the caller lies beyond the budget of the stack it runs on: one
// comparison with a global, for the expensive path of a recursion.
inline bool beyondBudget() noexcept { return stackPointer() < stackLimit; }

// The stack an entry point may use before the recursion moves on.
constexpr uintptr_t kEntryBudget = uintptr_t{256} << 10;

// An entry point's budget, as a scope: the outermost entry sets the limit
// below its own frame and clears it on the way out; nested entries, and
// entries reached on the large stack, keep the limit they find.
class Budget {
public:
    explicit Budget(const char *name) noexcept : owner_(stackLimit == 0) {
        if (owner_) {
            const uintptr_t sp = stackPointer();
            stackLimit = sp > kEntryBudget ? sp - kEntryBudget : 1;
            entryName = name;
        }
    }
    ~Budget() {
        if (owner_) stackLimit = 0;
    }
    Budget(const Budget &) = delete;
    Budget &operator=(const Budget &) = delete;

private:
    bool owner_;
};

// Ends the process with status, as std::exit does, but on the caller's own
// stack when called on the large stack: exit handlers, and tools that watch
// the stack, then find the process as if the recursion had not moved.
[[noreturn]] void exitProcess(int status);

// Runs call(context) for a caller beyond its budget: on the large stack,
// switching there first when the caller is not on it.  An exception that
// call throws is caught on the large stack and rethrown after the switch
// back, so that no unwinding crosses the switch.
void runDeeper(void (*call)(void *), void *context);

// body() for a caller beyond its budget, as runDeeper runs it.
template <class Body>
auto continueDeeper(Body &&body) -> decltype(body()) {
    using Result = decltype(body());
    if constexpr (std::is_void_v<Result>) {
        runDeeper([](void *p) { (*static_cast<std::remove_reference_t<Body> *>(p))(); }, &body);
    } else {
        struct Context {
            std::remove_reference_t<Body> *body;
            std::optional<Result> result;
        } context{&body, std::nullopt};
        runDeeper(
            [](void *p) {
                auto *c = static_cast<Context *>(p);
                c->result.emplace((*c->body)());
            },
            &context);
        return std::move(*context.result);
    }
}

} // namespace zorle::deep
