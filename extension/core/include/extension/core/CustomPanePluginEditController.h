#pragma once
// The controller of a hosted effect's editor window: the skin builds the window from an
// editor template with it; it builds the window's "editor" view (the effect's own editor) and
// its "presets" view (the host's preset selector, which it serves as select and create
// client). It keeps the effect counted; once the device was released and the effect with it,
// it answers no more requests. [main-thread]

#include "extension/IPlugController.h"
#include "extension/IPresetMedia.h"
#include "extension/IViewBuilder.h"
#include "extension/base/RefCounted.h"
#include "extension/core/CustomPaneVstPlugin.h"

namespace qb::extension {

class CustomPanePluginEditController final
    : public RefCountedUnknown<Answers<Kolvarden::IPlugController, Kolvarden::IViewBuilder>>,
      public Kolvarden::IMediaSelectClient,
      public Kolvarden::IMediaCreateClient {
public:
    // One reference for the caller; effect is counted while the window lives.
    explicit CustomPanePluginEditController(CustomPaneVstPlugin* effect);

    // No values of its own: kResultFalse.
    Kolvarden::tresult getValueByName(const Kolvarden::char8* name, Kolvarden::IHostValue** value) override;
    Kolvarden::tresult valueChanged(Kolvarden::IHostValue* value, Kolvarden::int32 id) override;
    Kolvarden::tresult createView(
        const Kolvarden::char8* name, Kolvarden::FUnknown* parent, Kolvarden::FUnknown** view) override;

    Kolvarden::FUnknown* getCurrentMedium() override;
    Kolvarden::TBool takeSnapshot() override;
    Kolvarden::TBool loadMedium(Kolvarden::FUnknown* medium) override;
    Kolvarden::TBool restoreSnapshot() override;
    Kolvarden::TBool prepareNewMedium(
        Kolvarden::FUnknown* medium, Kolvarden::IMediaAttributes* attributes) override;

    // The device was released: the effect is gone for this window.
    void forgetEffect();
    CustomPaneVstPlugin* effect() const { return effect_; }

private:
    ~CustomPanePluginEditController();
    Kolvarden::IPtr<Kolvarden::FUnknown> hostContext_;
    CustomPaneVstPlugin* effect_; // one reference held
    Kolvarden::IPtr<Kolvarden::IPresetView> presetView_;
};

} // namespace qb::extension
