#pragma once
// The host's skin service: takes a module's skin resource and builds panes and windows from
// its named templates. Which templates a skin holds is given by the harness (addTemplate);
// building one that the loaded skin lacks, or before a skin is loaded, is refused. A window
// is a host object that holds its controller while it lives. [main-thread]

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extension/ISkinService.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"
#include "testhost/ModuleResources.h"

namespace qb::testhost {

// A window built from a template.
class SkinWindow : public HostObject<Kolvarden::FUnknown> {
public:
    SkinWindow(std::string templateName, Kolvarden::FUnknown* controller)
        : templateName_(std::move(templateName))
        , controller_(controller)
    {
    }
    const std::string& templateName() const { return templateName_; }
    Kolvarden::FUnknown* controller() const { return controller_.get(); }

private:
    std::string templateName_;
    Kolvarden::IPtr<Kolvarden::FUnknown> controller_;
};

class SkinService : public HostObject<Kolvarden::ISkinService> {
public:
    // resources outlives the service.
    SkinService(std::shared_ptr<CallLog> log, const ModuleResources& resources)
        : log_(std::move(log))
        , resources_(resources)
    {
    }

    // kResultOk when the module's resource was found; it replaces an earlier skin.
    // kInvalidArgument for a missing name, kResultFalse for an unknown module or resource.
    Kolvarden::tresult loadSkin(const Kolvarden::char16* resourceName, void* moduleHandle) override;
    // kResultOk when the template is built; kInvalidArgument without a template name or
    // controller; kResultFalse when no skin is loaded or it lacks the template.
    Kolvarden::tresult createPane(const Kolvarden::char8* templateName, Kolvarden::FUnknown* parent,
        Kolvarden::FUnknown* controller) override;
    // A new SkinWindow (one reference for the caller) holding controller, or null as
    // createPane refuses.
    Kolvarden::FUnknown* createWindow(
        const Kolvarden::char8* templateName, Kolvarden::FUnknown* controller) override;

    // A template of the skins this service loads.
    void addTemplate(std::string name) { templates_.insert(std::move(name)); }
    // The bytes of the loaded skin, or nullopt.
    const std::optional<std::string>& skin() const { return skin_; }
    // The templates built so far (panes and windows), in order.
    const std::vector<std::string>& built() const { return built_; }

private:
    Kolvarden::tresult canBuild(const Kolvarden::char8* templateName, Kolvarden::FUnknown* controller) const;

    std::shared_ptr<CallLog> log_;
    const ModuleResources& resources_;
    std::set<std::string> templates_;
    std::optional<std::string> skin_;
    std::vector<std::string> built_;
};

} // namespace qb::testhost
