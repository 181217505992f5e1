#pragma once
// The controller of a host channel's custom pane: the host builds the pane from the skin with
// it, binds the pane's controls to the values of the channel's host row by name, and passes
// the user's changes and the pane's feature questions to the extension. The host holds it;
// its values live and die with it. [main-thread]

#include "extension/IPlugController2.h"
#include "extension/IViewBuilder.h"
#include "extension/IZRPXHostAccess.h"
#include "extension/base/RefCounted.h"
#include "extension/core/OCustomPaneManager.h"
#include "extension/core/PValueContainer.h"

namespace qb::extension {

class OCustomPaneController final
    : public RefCountedUnknown<
          Answers<Kolvarden::IPlugController, Kolvarden::IPlugController2, Kolvarden::IViewBuilder>> {
public:
    // One reference for the caller. Creates the row's values through manager (not held).
    OCustomPaneController(
        Kolvarden::int32 row, Kolvarden::IZRPXHostAccess* locator, OCustomPaneManager* manager);

    // The controller behind a pane controller the host holds, when it is one of these; null
    // otherwise.
    static OCustomPaneController* from(Kolvarden::FUnknown* controller);

    // Also answers the extension's own controller id, with the object as IPlugController.
    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;

    Kolvarden::tresult getValueByName(const Kolvarden::char8* name, Kolvarden::IHostValue** value) override;
    Kolvarden::tresult valueChanged(Kolvarden::IHostValue* value, Kolvarden::int32 id) override;
    Kolvarden::tresult hasFeature(const Kolvarden::char8* name) override;
    // "HardwareCustomPane" and "HardwareCustomPaneInChanSettingWindow": the pane, built
    // through the manager into parent.
    Kolvarden::tresult createView(
        const Kolvarden::char8* name, Kolvarden::FUnknown* parent, Kolvarden::FUnknown** view) override;

    Kolvarden::int32 row() const { return row_; }
    PValueContainer* container() { return &container_; }

    // The manager goes away before the host lets go of this controller: from now on the
    // controller answers as one without values.
    void detachManager() { manager_ = nullptr; }

private:
    ~OCustomPaneController();
    OCustomPaneManager* manager_;
    Kolvarden::int32 row_;
    PValueContainer container_;
};

} // namespace qb::extension
