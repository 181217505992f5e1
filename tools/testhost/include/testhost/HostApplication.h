#pragma once
// The host's application object, handed to the plug-in as its context: its name, the
// messages and attribute lists it creates, and optionally the host's run loop.

#include <atomic>

#include "sdk/base/IPtr.h"
#include "sdk/vst/IHostApplication.h"
#include "testhost/HostMessage.h"
#include "testhost/ObjectManager.h"
#include "testhost/RunLoop.h"

namespace qb::testhost {

class HostApplication : public HostObject<Kolvarden::Vst::IHostApplication> {
public:
    HostApplication() = default;

    Kolvarden::tresult getName(Kolvarden::Vst::String128 name) override;
    // Makes IMessage and IAttributeList objects; kResultFalse for any other class.
    Kolvarden::tresult createInstance(Kolvarden::TUID cid, Kolvarden::TUID iid, void** obj) override;

    // The loop the context answers for IRunLoop (null: none). [main-thread]
    void setRunLoop(RunLoop* loop);
    RunLoop* runLoop() const { return runLoop_.get(); }
    // The object manager the context answers for IZRPXHostAccess (null: none, as a host
    // without one). [main-thread]
    void setObjectManager(ObjectManager* manager) { objectManager_ = manager; }
    ObjectManager* objectManager() const { return objectManager_.get(); }
    int messagesCreated() const { return messages_.load(); }

    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;

protected:
    ~HostApplication() override
    {
        setRunLoop(nullptr);
        setObjectManager(nullptr);
    }

private:
    Kolvarden::IPtr<RunLoop> runLoop_;
    Kolvarden::IPtr<ObjectManager> objectManager_;
    std::atomic<int> messages_ { 0 };
};

// The host's name as getName reports it.
inline constexpr char16_t kHostName[] = u"QB318 Test Host";

} // namespace qb::testhost
