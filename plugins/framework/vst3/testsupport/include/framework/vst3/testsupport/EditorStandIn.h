#pragma once
// Stand-ins for what the GUI framework gives the controllers, for tests of effect modules and
// of the adapters: an editor view (ControllerView), a framework editor that logs every
// notification with the thread it came on, and a scope that installs both.

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/vst3/ControllerView.h"
#include "framework/vst3/DeviceChangeQueue.h"
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/LivePointers.h"
#include "framework/vst3/OVst3ControllerWrapper.h"

namespace qb::test {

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

// An editor view as the controllers see one, until the GUI framework's adapter exists. It
// adds itself to its controller's views at once (as an opened view does) and removes itself
// when the effect goes or it goes; release it before its controller.
class ViewStandIn final : public Kolvarden::FUnknown, public Kolvarden::Vst::ControllerView {
public:
    ViewStandIn(Kolvarden::Vst::OVst3ControllerWrapper& controller, bool deviceLinked)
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
    // Closes as an open view does.
    void effectGone() override
    {
        ++effectsGone;
        controller_.removeEditorView(this);
    }

    // The view behind what createView answered.
    static ViewStandIn* of(Kolvarden::IPlugView* view)
    {
        return static_cast<ViewStandIn*>(reinterpret_cast<Kolvarden::FUnknown*>(view));
    }
    static Kolvarden::Vst::ControllerView* make(
        Kolvarden::Vst::OVst3ControllerWrapper& controller, bool linked)
    {
        return new ViewStandIn(controller, linked);
    }

    std::vector<bool> activeStates;
    int effectsGone = 0;

private:
    ~ViewStandIn() override { controller_.removeEditorView(this); }
    Kolvarden::Vst::OVst3ControllerWrapper& controller_;
    bool deviceLinked_;
    OGuiEditor* editor_ = nullptr;
    Kolvarden::uint32 count_ = 1;
};

// While alive: views come from ViewStandIn::make and editors are logged. editor() is a
// stand-in framework editor (a live editor of the module) for a factory to answer.
class EditorStandInScope {
public:
    EditorStandInScope()
    {
        EditorNotes::instance().take();
        Kolvarden::Vst::setControllerViewMaker(&ViewStandIn::make);
        qb::framework::vst3::setEditorOperations(&recordingEditor());
    }
    ~EditorStandInScope()
    {
        qb::framework::vst3::setEditorOperations(nullptr);
        Kolvarden::Vst::setControllerViewMaker(nullptr);
    }
    EditorStandInScope(const EditorStandInScope&) = delete;
    EditorStandInScope& operator=(const EditorStandInScope&) = delete;
    OGuiEditor* editor() { return reinterpret_cast<OGuiEditor*>(&stand_in_); }

private:
    int stand_in_ = 0;
    qb::framework::vst3::LiveRegistration live_ { qb::framework::vst3::LiveKind::Editor, &stand_in_ };
};

} // namespace qb::test
