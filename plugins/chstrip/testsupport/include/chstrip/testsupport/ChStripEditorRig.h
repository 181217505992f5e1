#pragma once
// The channel strip's editor run headless as a host runs it: one effect with its core and
// storage (made by the module's factory), a host link that answers the effect's properties and
// writes edits into the effect as the controller does, and the GUI framework's harness that
// passes input, ticks and paints. Tests, the control sheet and the benchmark drive it. The
// library also defines the framework's newPluginFactory (the stereo build), as a module does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chstrip/Channel_Strip.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripFactory.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/editor/OChannel_StripEditor.h"
#include "framework/OEffectWrapper.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/TestHostLink.h"

namespace qb::test {

// The editor's link: the effect answers the properties; edits go into the effect.
class ChStripRigLink : public TestHostLink {
public:
    explicit ChStripRigLink(chstrip::OChannel_StripEffect& effect);
    bool getProperty(int32_t kind, void* out) override;
    // Recorded, then written as the host writes it (links, core, morph).
    void editParameter(int32_t index, float value) override;

private:
    chstrip::OChannel_StripEffect& effect_;
};

class ChStripEditorRig {
public:
    // morphRoot: the PZBX folder the storage scans.
    explicit ChStripEditorRig(bool mono = false, const std::string& morphRoot = "/nonexistent/PZBX");
    ~ChStripEditorRig();
    ChStripEditorRig(const ChStripEditorRig&) = delete;
    ChStripEditorRig& operator=(const ChStripEditorRig&) = delete;

    // Opens the editor and paints it once.
    void open();
    void close();

    chstrip::OChannel_StripEffect& effect() { return *effect_; }
    chstrip::OChannel_StripStorage& storage() { return *effect_->getChStripStorage(); }
    chstrip::Channel_Strip& core();
    chstrip::OChannel_StripEditor& editor() { return *editor_; }
    EditorHarness& harness() { return *harness_; }
    ChStripRigLink& link() { return *link_; }
    // The effect's notifications, in order.
    const std::vector<int32_t>& notifications() const { return notifications_; }

    // A parameter's plain value now, and set as the host sets it.
    int32_t plain(int32_t index);
    void setPlain(int32_t index, int32_t plain);
    // A meter's normalized value (0..1) as the controller hands it on.
    void setMeter(int32_t meter, float value);

private:
    class EffectLink;

    chstrip::OChannel_StripFactory factory_;
    std::unique_ptr<EffectLink> effectLink_;
    chstrip::OChannel_StripEffect* effect_ = nullptr;
    std::unique_ptr<ChStripRigLink> link_;
    std::unique_ptr<chstrip::OChannel_StripEditor> editor_;
    std::unique_ptr<EditorHarness> harness_;
    std::vector<int32_t> notifications_;
};

} // namespace qb::test
