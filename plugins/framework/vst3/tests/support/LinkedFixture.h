#pragma once
// The hardware-linked component and controller over the toy's device-linked storage, made,
// initialized and connected as a host does it, in a device-link host whose service hands out
// fake memory servers. The controllers' tick count follows the host's manual clock. Editor
// views come from a fake view maker; the framework editor is a fake whose notifications are
// logged with the thread they came on.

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
#include "framework/vst3/ControllerView.h"
#include "framework/vst3/DeviceChangeQueue.h"
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/LivePointers.h"
#include "framework/vst3/ODQVst3ControllerWrapper.h"
#include "framework/vst3/ODQVst3EffectWrapper.h"
#include "framework/vst3/TickCount.h"
#include "testhost/DeviceLinkHost.h"
#include "testhost/FakeMemoryServer.h"
#include "testhost/HostMessage.h"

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

// What the fake editor heard, in order.
struct EditorNote {
    int32_t kind;
    std::string detail; // kind 20000: "address/unit=value text"; 13: the channel count
    std::thread::id thread;
};

class EditorNotes {
public:
    static EditorNotes& instance()
    {
        static EditorNotes notes;
        return notes;
    }
    void add(EditorNote note)
    {
        std::lock_guard guard(mutex_);
        notes_.push_back(std::move(note));
    }
    std::vector<EditorNote> take()
    {
        std::lock_guard guard(mutex_);
        return std::exchange(notes_, {});
    }
    // The details of the notes of one kind.
    std::vector<std::string> details(int32_t kind)
    {
        std::vector<std::string> out;
        std::lock_guard guard(mutex_);
        for (const EditorNote& n : notes_)
            if (n.kind == kind)
                out.push_back(n.detail);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<EditorNote> notes_;
};

inline std::string narrowText(const char16_t* text)
{
    std::string out;
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c)
        out.push_back(*c < 0x80 ? char(*c) : '?');
    return out;
}

inline const qb::framework::vst3::EditorOperations& recordingEditor()
{
    static const qb::framework::vst3::EditorOperations ops = {
        [](OGuiEditor*) { return false; },
        [](OGuiEditor*, int32_t*, int32_t*) { return false; },
        [](OGuiEditor*, int32_t, int32_t) { return false; },
        [](OGuiEditor*) {},
        [](OGuiEditor*, int32_t kind, void* data) {
            std::string detail;
            if (kind == qb::framework::vst3::kDeviceMemoryChangeKind && data != nullptr) {
                const auto* r = static_cast<const qb::framework::vst3::DeviceMemoryChange*>(data);
                detail = std::to_string(r->address) + "/" + std::to_string(r->unit) + "="
                    + std::to_string(r->value) + (r->text ? " " + narrowText(r->text) : std::string(" null"));
            } else if (kind == 13 && data != nullptr) {
                detail = std::to_string(*static_cast<int32_t*>(data));
            } else if (kind == 12 && data != nullptr) {
                detail = std::to_string(*static_cast<int32_t*>(data));
            }
            EditorNotes::instance().add({ kind, detail, std::this_thread::get_id() });
            return true;
        },
        [](OGuiEditor*, int32_t, void*) { return false; },
    };
    return ops;
}

// An editor view as the controllers see one. It adds itself to its controller's views at once
// (as an opened view does) and removes itself when it goes.
class FakeView final : public Kolvarden::FUnknown, public Kolvarden::Vst::ControllerView {
public:
    FakeView(Kolvarden::Vst::OVst3ControllerWrapper& controller, bool deviceLinked)
        : controller_(controller)
        , deviceLinked_(deviceLinked)
    {
        controller_.addEditorView(this);
    }
    Kolvarden::tresult queryInterface(const Kolvarden::TUID, void** obj) override
    {
        *obj = nullptr;
        return Kolvarden::kNoInterface;
    }
    Kolvarden::uint32 addRef() override { return ++count_; }
    Kolvarden::uint32 release() override
    {
        const Kolvarden::uint32 left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    Kolvarden::IPlugView* plugView() override
    {
        return reinterpret_cast<Kolvarden::IPlugView*>(static_cast<Kolvarden::FUnknown*>(this));
    }
    Kolvarden::FUnknown* unknown() override { return this; }
    OEditorWrapper* editorLink() override { return nullptr; }
    void setEditor(OGuiEditor* editor) override { editor_ = editor; }
    OGuiEditor* getEditor() override { return editor_; }
    void setActiveState(bool active) override { activeStates.push_back(active); }
    bool isDeviceLinked() const override { return deviceLinked_; }

    // The view behind what createView answered.
    static FakeView* of(Kolvarden::IPlugView* view)
    {
        return static_cast<FakeView*>(reinterpret_cast<Kolvarden::FUnknown*>(view));
    }
    static Kolvarden::Vst::ControllerView* make(
        Kolvarden::Vst::OVst3ControllerWrapper& controller, bool linked)
    {
        return new FakeView(controller, linked);
    }

    std::vector<bool> activeStates;

private:
    ~FakeView() override { controller_.removeEditorView(this); }
    Kolvarden::Vst::OVst3ControllerWrapper& controller_;
    bool deviceLinked_;
    OGuiEditor* editor_ = nullptr;
    Kolvarden::uint32 count_ = 1;
};

// While alive: views come from FakeView::make, editors are logged, and the toy's factory
// answers a fake editor.
class FakeEditorScope {
public:
    FakeEditorScope()
    {
        EditorNotes::instance().take();
        Kolvarden::Vst::setControllerViewMaker(&FakeView::make);
        qb::framework::vst3::setEditorOperations(&recordingEditor());
        toyConfig().editor = editor();
    }
    ~FakeEditorScope()
    {
        toyConfig().editor = nullptr;
        qb::framework::vst3::setEditorOperations(nullptr);
        Kolvarden::Vst::setControllerViewMaker(nullptr);
    }
    FakeEditorScope(const FakeEditorScope&) = delete;
    FakeEditorScope& operator=(const FakeEditorScope&) = delete;
    OGuiEditor* editor() { return reinterpret_cast<OGuiEditor*>(&stand_in_); }

private:
    int stand_in_ = 0;
    qb::framework::vst3::LiveRegistration live_ { qb::framework::vst3::LiveKind::Editor, &stand_in_ };
};

struct LinkedOptions {
    int32_t layout = 1;
    int32_t meters = 3;
    bool connect = true;
    testhost::DeviceLinkHostOptions host {};
    // Runs on the host before the plug-in is made.
    std::function<void(testhost::DeviceLinkHost&)> prepare;
};

class LinkedFixture {
public:
    explicit LinkedFixture(LinkedOptions options = {})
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
            [](void* h) { return static_cast<testhost::DeviceLinkHost*>(h)->ticks(); }, &host);
        component = new Kolvarden::Vst::ODQVst3EffectWrapper;
        controller = new Kolvarden::Vst::ODQVst3ControllerWrapper;
        componentInit = component->initialize(host.context());
        controllerInit = controller->initialize(host.context());
        controller->setComponentHandler(&host.handler());
        if (options.connect && componentInit == Kolvarden::kResultOk)
            connect();
        // What the host heard while the halves connected is no test's business.
        host.handler().clear();
    }
    ~LinkedFixture()
    {
        disconnect();
        component->terminate();
        controller->terminate();
        component->release();
        controller->release();
        qb::framework::vst3::setTickSource(nullptr, nullptr);
    }
    LinkedFixture(const LinkedFixture&) = delete;
    LinkedFixture& operator=(const LinkedFixture&) = delete;

    void connect()
    {
        component->connect(controller);
        controller->connect(component);
        connected_ = true;
    }
    void disconnect()
    {
        if (!connected_)
            return;
        component->disconnect(controller);
        controller->disconnect(component);
        connected_ = false;
    }

    // The memory server the service made for the component.
    testhost::FakeMemoryServer* device() const { return host.server(0); }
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
        ASSERT_TRUE(device()->waitIdle());
        host.advance(Kolvarden::Vst::OVst3ControllerWrapper::kTimerPeriodMs);
    }

    testhost::DeviceLinkHost host;
    Kolvarden::Vst::ODQVst3EffectWrapper* component = nullptr;
    Kolvarden::Vst::ODQVst3ControllerWrapper* controller = nullptr;
    Kolvarden::tresult componentInit = Kolvarden::kResultFalse;
    Kolvarden::tresult controllerInit = Kolvarden::kResultFalse;

private:
    bool connected_ = false;
};

} // namespace qb::test
