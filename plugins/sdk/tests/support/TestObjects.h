#pragma once
// Small FObject subclasses and a recording dependent for the SDK tests.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "sdk/base/FObject.h"

namespace qb::test {

using namespace Kolvarden;

// Counts destructions and records changeDelivered calls.
class TestObject : public FObject {
public:
    explicit TestObject(std::atomic<int>* destroyed = nullptr)
        : destroyed_(destroyed)
    {
    }
    ~TestObject() override
    {
        if (destroyed_)
            ++*destroyed_;
    }
    void changeDelivered(int32 message) override { delivered.push_back(message); }
    std::vector<int32> delivered;

private:
    std::atomic<int>* destroyed_;
};

// Records every update it receives; the hook runs inside update.
class RecordingDependent : public FObject {
public:
    void update(FUnknown* changed, int32 message) override
    {
        calls.push_back({ changed, message });
        if (onUpdate)
            onUpdate(changed, message);
    }
    struct Call {
        FUnknown* changed;
        int32 message;
    };
    std::vector<Call> calls;
    std::function<void(FUnknown*, int32)> onUpdate;
};

} // namespace qb::test
