#pragma once
// What the channel-strip editor's tests share: a listener that writes down what a control
// broadcasts, in the order it hears it ("m1" a message, "13:151" a value of parameter 13 as
// its plain step), and the centre of a rectangle.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/OParameterStorageBase.h"
#include "gui/platform/ORect.h"
#include "gui/widgets/OListener.h"

namespace qb::test {

class HeardLog : public OListener {
public:
    // storage turns values into plain steps; may be null (values then as they are).
    explicit HeardLog(OParameterStorageBase* storage = nullptr)
        : storage_(storage)
    {
    }
    void onValueChanged(int32_t tag, float value) override
    {
        if (storage_ != nullptr && tag >= 0 && tag < storage_->getParameterCount())
            log.push_back(
                std::to_string(tag) + ":" + std::to_string(std::lround(storage_->toPlain(tag, value))));
        else
            log.push_back(std::to_string(tag) + "=" + std::to_string(value));
    }
    void onMessage(int32_t message, intptr_t) override { log.push_back("m" + std::to_string(message)); }

    std::vector<std::string> log;

private:
    OParameterStorageBase* storage_;
};

inline OPoint centreOf(const ORect& r)
{
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

} // namespace qb::test
