#pragma once
// Event on a KernelObject: a robust mutex guards the state, waiters sleep on a futex word,
// so a waiter killed in its wait leaves nothing behind that blocks a setter.

#include "osal/CEventImp.h"

#include "KernelObject.h"

class CPosixEventImp final : public CEventImp {
public:
    CPosixEventImp() = default;
    ~CPosixEventImp() override { close(); }

    bool create(const char* name, bool manualReset) override;
    bool open(const char* name) override;
    void close() override;
    int set() override;
    int reset() override;
    std::uint32_t wait(std::uint32_t ms) override;
    int signal() override;
    bool waitSignaled(std::uint32_t ms) override;

    // Threads (of any process) now blocked in wait; -1 when closed. For tests.
    int waiterCount();

private:
    qb::osal::detail::KernelObject object_;
};
