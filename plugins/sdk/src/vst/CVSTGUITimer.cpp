#include "sdk/vst/CVSTGUITimer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "sdk/vst/RunLoopRegistry.h"

namespace Kolvarden {

const char8* const kMsgTimer = "timer fired";

namespace {

// The platform's shortest timer; a shorter period would only spin the host's loop.
constexpr int32 kMinimumPeriodMs = 10;

// Trivially destructible, and the list lives on the heap only while a timer runs, so module
// teardown in any order neither breaks it nor leaks it.
struct RunningList {
    std::mutex mutex;
    std::vector<CVSTGUITimer*>* timers = nullptr;
    uint32 lastId = 0;
};

// Constant-initialised: usable from any static teardown of the module.
constinit RunningList gRunning;

RunningList& running()
{
    return gRunning;
}

} // namespace

// The object the host's loop calls; it outlives its timer when the host still holds it, and
// then only carries an id that no running timer has any more.
class CVSTGUITimer::Handler : public ITimerHandler {
public:
    explicit Handler(uint32 id)
        : id_(id)
    {
    }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (queryAs<ITimerHandler>(this, iid, obj) || queryAs<FUnknown>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++count_; }
    uint32 release() override
    {
        uint32 left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    void onTimer() override { CVSTGUITimer::timerProc(id_); }

private:
    virtual ~Handler() = default;
    std::atomic<uint32> count_ { 1 };
    uint32 id_;
};

CVSTGUITimer::CVSTGUITimer(CBaseObject* target, int32 periodMs)
    : period_(periodMs)
    , target_(target)
{
}

CVSTGUITimer::~CVSTGUITimer()
{
    stop();
}

bool CVSTGUITimer::start()
{
    if (timerId_)
        return true;
    RunningList& list = running();
    uint32 id;
    {
        std::lock_guard guard(list.mutex);
        do
            id = ++list.lastId;
        while (id == 0);
    }
    auto* handler = new Handler(id);
    if (RunLoopRegistry::addTimer(handler, uint64(std::max(period_, kMinimumPeriodMs))) != kResultOk) {
        handler->release();
        return false;
    }
    handler_ = handler;
    timerId_ = id;
    std::lock_guard guard(list.mutex);
    if (!list.timers)
        list.timers = new std::vector<CVSTGUITimer*>;
    list.timers->push_back(this);
    return true;
}

bool CVSTGUITimer::stop()
{
    if (!timerId_)
        return false;
    RunLoopRegistry::removeTimer(handler_);
    {
        RunningList& list = running();
        std::lock_guard guard(list.mutex);
        if (list.timers) {
            std::erase(*list.timers, this);
            if (list.timers->empty()) {
                delete list.timers;
                list.timers = nullptr;
            }
        }
    }
    timerId_ = 0;
    handler_->release();
    handler_ = nullptr;
    return true;
}

bool CVSTGUITimer::setPeriod(int32 periodMs)
{
    if (periodMs == period_)
        return false;
    bool wasRunning = stop();
    period_ = periodMs;
    return wasRunning ? start() : true;
}

void CVSTGUITimer::timerProc(uint32 timerId)
{
    CVSTGUITimer* timer = nullptr;
    {
        RunningList& list = running();
        std::lock_guard guard(list.mutex);
        if (list.timers)
            for (CVSTGUITimer* t : *list.timers)
                if (t->timerId_ == timerId) {
                    timer = t;
                    break;
                }
    }
    if (!timer || !timer->target_)
        return;
    // The target may release the timer while handling the tick.
    timer->retain();
    timer->target_->handleMessage(timer, kMsgTimer);
    timer->release();
}

int32 CVSTGUITimer::runningCount()
{
    RunningList& list = running();
    std::lock_guard guard(list.mutex);
    return list.timers ? int32(list.timers->size()) : 0;
}

} // namespace Kolvarden
