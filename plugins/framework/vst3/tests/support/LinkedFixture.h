#pragma once
// The hardware-linked component and controller over the toy's device-linked storage, made,
// initialized and connected as a host does it, in a device-link host whose service hands out
// fake memory servers. The controllers' tick count follows the host's manual clock. Editor
// views and the framework editor are stand-ins that log what they hear.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/OJ7QParameterStorage.h"
#include "framework/testsupport/ToyEffect.h"
#include "framework/testsupport/ToyLinkedStorage.h"
#include "framework/vst3/DeviceChangeQueue.h"
#include "framework/vst3/LivePointers.h"
#include "framework/vst3/ODQVst3ControllerWrapper.h"
#include "framework/vst3/ODQVst3EffectWrapper.h"
#include "framework/vst3/TickCount.h"
#include "framework/vst3/testsupport/EditorStandIn.h"
#include "framework/vst3/testsupport/PluginPair.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "testhost/HostMessage.h"
#include "testhost/testsupport/DeviceLinkHost.h"

namespace qb::test {

// The host's handler calls as short lines: "begin 1", "perform 1 0.5", "end 1", "restart 16".
inline std::vector<std::string> handlerLines(const testhost::ComponentHandler& handler)
{
    std::vector<std::string> out;
    for (const auto& e : handler.events()) {
        std::string line = std::string(testhost::handlerCallName(e.call)) + " " + std::to_string(e.id);
        if (e.call == testhost::HandlerCall::PerformEdit) {
            std::ostringstream value;
            value << e.value;
            line += " " + value.str();
        }
        out.push_back(line);
    }
    return out;
}

// A connection message as the host makes it, with "Ptr4" holding pointer.
inline Kolvarden::IPtr<testhost::HostMessage> pointerMessage(const char* id, const void* pointer)
{
    auto message = testhost::make<testhost::HostMessage>();
    message->setMessageID(id);
    message->getAttributes()->setBinary(Kolvarden::Vst::kPointerAttribute, &pointer, sizeof pointer);
    return message;
}

// A component handler that also notes the thread of every edit.
class ThreadNotingHandler : public testhost::ComponentHandler {
public:
    Kolvarden::tresult beginEdit(Kolvarden::Vst::ParamID id) override
    {
        note();
        return ComponentHandler::beginEdit(id);
    }
    Kolvarden::tresult performEdit(Kolvarden::Vst::ParamID id, Kolvarden::Vst::ParamValue value) override
    {
        note();
        return ComponentHandler::performEdit(id, value);
    }
    Kolvarden::tresult endEdit(Kolvarden::Vst::ParamID id) override
    {
        note();
        return ComponentHandler::endEdit(id);
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard guard(mutex_);
        return threads_;
    }

private:
    void note()
    {
        std::lock_guard guard(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    mutable std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

// While alive: views and editors are stand-ins (EditorStandIn.h), and the toy's factory
// answers the stand-in editor.
class FakeEditorScope : public EditorStandInScope {
public:
    FakeEditorScope() { toyConfig().editor = editor(); }
    ~FakeEditorScope() { toyConfig().editor = nullptr; }
};

struct LinkedOptions {
    int32_t layout = 1;
    int32_t meters = 3;
    bool connect = true;
    DeviceLinkHostOptions host {};
    // Runs on the host before the plug-in is made.
    std::function<void(DeviceLinkHost&)> prepare;
};

// The host and the toy's configuration, ready before the plug-in is made.
class LinkedHost {
public:
    explicit LinkedHost(const LinkedOptions& options)
        : host(options.host)
    {
        OGuiEditor* editor = toyConfig().editor; // a FakeEditorScope's, if any
        toyConfig() = ToyConfig {};
        toyConfig().editor = editor;
        toyConfig().layout = options.layout;
        toyConfig().meterCount = options.meters;
        toyConfig().linked = true;
        toyLog().clear();
        if (options.prepare)
            options.prepare(host);
        qb::framework::vst3::setTickSource(
            [](void* h) { return static_cast<DeviceLinkHost*>(h)->ticks(); }, &host);
    }
    ~LinkedHost() { qb::framework::vst3::setTickSource(nullptr, nullptr); }
    LinkedHost(const LinkedHost&) = delete;
    LinkedHost& operator=(const LinkedHost&) = delete;

    DeviceLinkHost host;
};

class LinkedFixture
    : public LinkedHost,
      public PluginPair<Kolvarden::Vst::ODQVst3EffectWrapper, Kolvarden::Vst::ODQVst3ControllerWrapper> {
public:
    explicit LinkedFixture(LinkedOptions options = {})
        : LinkedHost(options)
        , PluginPair(host.context(), options.connect)
    {
        controller->setComponentHandler(&host.handler());
    }

    // The memory server the service made for the component.
    qb::test::FakeMemApi* device() const { return host.server(0); }
    OJ7QParameterStorage* storage() const { return component->getLinkedStorage(); }
    // The device value an index's normalized value stands for.
    int32_t plainOf(int32_t index) const { return int32_t(storage()->getPlain(index) + 0.5f); }
    float normalizedOf(int32_t index, int32_t plain) const
    {
        return storage()->toNormalized(index, float(plain));
    }
    // Waits for the fake server's thread, then one timer tick of the controller.
    void serverThenTick()
    {
        ASSERT_TRUE(device()->waitForDeviceThread());
        host.advance(Kolvarden::Vst::OVst3ControllerWrapper::kTimerPeriodMs);
    }
};

} // namespace qb::test
