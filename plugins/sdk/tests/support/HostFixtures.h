#pragma once
// Host-side objects for the component and controller tests, from the test host library.

#include <functional>
#include <string>

#include "sdk/base/IPtr.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "testhost/ComponentHandler.h"
#include "testhost/HostApplication.h"
#include "testhost/HostMessage.h"
#include "testhost/RunLoop.h"

namespace qb::test {

using namespace Kolvarden;

using qb::testhost::make;

// A host message with an id and, when text is given, a "Text" attribute.
inline IPtr<qb::testhost::HostMessage> textMessage(const char* id, const char16_t* text)
{
    auto message = make<qb::testhost::HostMessage>();
    message->setMessageID(id);
    if (text)
        message->getAttributes()->setString("Text", text);
    return message;
}

template <class I, class O> IPtr<I> queryAs(O* object)
{
    I* out = nullptr;
    if (!object || object->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != kResultOk)
        return {};
    return IPtr<I>::adopt(out);
}

// Counts timer messages and runs an optional action on each.
class TimerTarget : public CBaseObject {
public:
    CMessageResult handleMessage(CBaseObject* sender, const char8* message) override
    {
        if (message != kMsgTimer)
            return kMessageUnknown;
        ++ticks;
        lastSender = sender;
        if (onTick)
            onTick();
        return kMessageNotified;
    }
    int ticks = 0;
    CBaseObject* lastSender = nullptr;
    std::function<void()> onTick;
};

} // namespace qb::test
