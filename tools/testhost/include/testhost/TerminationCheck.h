#pragma once
// The host's termination question, answered as the harness set it. [main-thread]

#include <atomic>
#include <memory>

#include "extension/ITerminationCheck.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class TerminationCheck : public HostObject<Kolvarden::ITerminationCheck> {
public:
    explicit TerminationCheck(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }
    Kolvarden::TBool mayTerminate() override;
    // What the host answers; yes unless set otherwise.
    void setAnswer(bool mayTerminate) { answer_ = mayTerminate; }

private:
    std::shared_ptr<CallLog> log_;
    std::atomic<bool> answer_ { true };
};

} // namespace qb::testhost
