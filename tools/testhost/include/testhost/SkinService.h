#pragma once
// The host's skin service: takes a module's skin resource and builds panes and windows from
// its named templates. A skin container (the extension's ".krf") is read for its skin
// description, whose templates are the ones that can be built; the harness may add template
// names for skins of another form (addTemplate). Building a template the loaded skin lacks,
// or before a skin is loaded, is refused. A window is a host object that holds its
// controller while it lives; the service keeps each window until it is closed. [main-thread]

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extension/IHostWindow.h"
#include "extension/ISkinService.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"
#include "testhost/EditorSession.h"
#include "testhost/HostObject.h"
#include "testhost/ModuleResources.h"
#include "testhost/XmlDocument.h"

namespace qb::testhost {

// A window built from a template. An editor view the host embeds in it (its "editor" view)
// lives in the window's own X window, titled as the window, and goes with the window.
class SkinWindow : public HostObject<Kolvarden::IHostWindow> {
public:
    SkinWindow(std::shared_ptr<CallLog> log, std::string templateName, Kolvarden::FUnknown* controller,
        std::function<void(SkinWindow*)> onClosed, int width = 0, int height = 0);

    Kolvarden::tresult show() override;
    Kolvarden::tresult bringToFront() override;
    // Also the embedded editor's window title.
    Kolvarden::tresult setTitle(const Kolvarden::char8* title) override;
    // Removes and releases the embedded view, then tells the close notifications; once, later
    // calls do nothing.
    Kolvarden::tresult close() override;
    Kolvarden::tresult registerCloseNotification(Kolvarden::ICloseWindowNotification* notification) override;
    Kolvarden::tresult unregisterCloseNotification(
        Kolvarden::ICloseWindowNotification* notification) override;

    // Takes the editor session (replacing one held before); its window takes the title. A
    // closed window releases it at once.
    void embed(std::unique_ptr<EditorSession> editor);
    // Null when none is embedded or the window closed.
    EditorSession* embedded() const { return embedded_.get(); }

    const std::string& templateName() const { return templateName_; }
    Kolvarden::FUnknown* controller() const { return controller_.get(); }
    const std::string& title() const { return title_; }
    bool shown() const { return shown_; }
    bool closed() const { return closed_; }
    int timesBroughtToFront() const { return fronts_; }
    size_t closeNotificationCount() const { return notifications_.size(); }
    // The window's size: its template's when built; the host fits it to a view it embeds.
    int width() const { return width_; }
    int height() const { return height_; }
    void setSize(int width, int height);
    // The preset selector the host built into the window's "presets" view (held), or null.
    Kolvarden::FUnknown* presetsView() const { return presetsView_.get(); }
    void setPresetsView(Kolvarden::FUnknown* view) { presetsView_ = view; }

private:
    std::string tag(const char* op) const;

    std::shared_ptr<CallLog> log_;
    std::string templateName_;
    Kolvarden::IPtr<Kolvarden::FUnknown> controller_;
    std::function<void(SkinWindow*)> onClosed_;
    DispatchList<Kolvarden::ICloseWindowNotification*> notifications_;
    std::unique_ptr<EditorSession> embedded_;
    std::string title_;
    bool shown_ = false;
    bool closed_ = false;
    int fronts_ = 0;
    int width_ = 0;
    int height_ = 0;
    Kolvarden::IPtr<Kolvarden::FUnknown> presetsView_;
};

// A pane built into a host object.
struct SkinPane {
    std::string templateName;
    Kolvarden::FUnknown* parent; // identity, not held
    Kolvarden::IPtr<Kolvarden::FUnknown> controller;
};

class SkinService : public HostObject<Kolvarden::ISkinService, Kolvarden::ISkinHostObjectSink> {
public:
    // resources outlives the service.
    SkinService(std::shared_ptr<CallLog> log, const ModuleResources& resources)
        : log_(std::move(log))
        , resources_(resources)
    {
    }
    ~SkinService() override;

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
    // The host object the skin's controls may use (held).
    Kolvarden::tresult setHostObject(Kolvarden::FUnknown* object) override;

    // A template of the skins this service loads.
    void addTemplate(std::string name) { templates_.insert(std::move(name)); }
    // The bytes of the loaded skin, or nullopt.
    const std::optional<std::string>& skin() const { return skin_; }
    // The loaded skin container's description and its entries (inflated), when the skin is one.
    const std::optional<XmlElement>& description() const { return description_; }
    std::optional<std::string> entry(const std::string& name) const;
    // The description's template of that name, or null.
    const XmlElement* templateOf(const std::string& name) const;
    // The templates built so far (panes and windows), in order.
    const std::vector<std::string>& built() const { return built_; }
    // The windows not closed yet, oldest first; the panes shown, in the order built (a pane
    // built again from a template into the same host object replaces the earlier one).
    std::vector<SkinWindow*> windows() const;
    const std::vector<SkinPane>& panes() const { return panes_; }
    Kolvarden::FUnknown* hostObject() const { return hostObject_.get(); }
    // Closes the windows and forgets the panes (the host does so before it unloads modules).
    void closeAll();

private:
    Kolvarden::tresult canBuild(const Kolvarden::char8* templateName, Kolvarden::FUnknown* controller) const;
    void readContainer();

    std::shared_ptr<CallLog> log_;
    const ModuleResources& resources_;
    std::set<std::string> templates_;
    std::set<std::string> skinTemplates_;
    std::optional<std::string> skin_;
    std::optional<XmlElement> description_;
    std::map<std::string, std::string> entries_;
    std::vector<std::string> built_;
    std::vector<Kolvarden::IPtr<SkinWindow>> windows_;
    std::vector<SkinPane> panes_;
    Kolvarden::IPtr<Kolvarden::FUnknown> hostObject_;
};

} // namespace qb::testhost
