#pragma once
// Thread implementation on std::thread. A shared control block carries its end and exit
// code, so waits can repeat and outlive the handle; a wait that sees the end also joins the
// system thread, and a thread nobody waited for is joined or detached with the block.

#include "osal/CThreadImp.h"

#include <memory>

class CPosixThreadImp final : public CThreadImp {
public:
    CPosixThreadImp() = default;
    ~CPosixThreadImp() override = default;

    bool start(DQThreadProc procedure, void* parameter) override;
    void close() override;
    std::uint32_t wait(std::uint32_t ms) override;
    int setPriority(int priority) override;
    int getPriority() override;
    int terminate() override;
    int getExitCode(std::uint32_t* code) override;
    std::uint32_t threadId() override;
    bool join(std::uint32_t ms) override;

    struct Control;

private:
    std::shared_ptr<Control> control_; // last started thread; kept after close
    bool open_ = false;
    std::uint32_t threadId_ = 0;
    int priority_ = DQ_THREAD_PRIORITY_NORMAL;
};
