#pragma once
// The host context handed to a module's IPluginBase::initialize: the host application (name
// and version text, 8-bit and 16-bit), the service locator, and the plug-in host application
// (messages, run loop) of the test host. The locator hands out shared services, one object
// for every request, and kinds, a new object per request; any other id answers null.
// [main-thread]

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/IZRPXApplicationInfo.h"
#include "extension/IZRPXHostAccess.h"
#include "extension/IZRPXHostApplication.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostApplication.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class HostContext : public HostObject<Kolvarden::IZRPXHostAccess, Kolvarden::IZRPXHostApplication,
                        Kolvarden::IZRPXApplicationInfo> {
public:
    // Makes a new object with one reference for the caller, or null.
    using Creator = std::function<Kolvarden::FUnknown*()>;

    explicit HostContext(std::shared_ptr<CallLog> log);

    // A shared service under id (replacing one there); the context holds a reference.
    void addService(const Kolvarden::TUID id, std::string name, Kolvarden::FUnknown* service);
    // A kind: each request of id gets a new object from create, as its interface answerAs
    // (null: id itself).
    void addKind(const Kolvarden::TUID id, std::string name, Creator create,
        const Kolvarden::int8* answerAs = nullptr);
    void removeService(const Kolvarden::TUID id);
    // Drops every service and kind (the harness does so before it lets go of the context).
    void clearServices();

    // What the host application reports; an empty name means none.
    void setHostName(std::string name) { hostName_ = std::move(name); }
    void setVersionText(std::string text) { versionText_ = std::move(text); }
    // What the application info reports; nullopt: no such text.
    void setApplicationInfo(std::optional<std::u16string> name, std::optional<std::u16string> version);
    // The plug-in host application behind IHostApplication and IRunLoop.
    HostApplication& application() { return *application_; }

    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;
    // IZRPXHostAccess
    Kolvarden::tresult getInterface(const Kolvarden::TUID id, void** obj) override;
    // IZRPXHostApplication
    Kolvarden::tresult getName(Kolvarden::char8* name, Kolvarden::int32 size) override;
    Kolvarden::tresult getVersionText(Kolvarden::char8* text, Kolvarden::int32 size) override;
    // IZRPXApplicationInfo
    const Kolvarden::char16* getName() override;
    const Kolvarden::char16* getVersionText() override;

    // The name given to id by addService or addKind, else its 32-digit text.
    std::string serviceName(const Kolvarden::TUID id) const;

private:
    struct Service {
        Kolvarden::int8 id[16];
        std::string name;
        Kolvarden::IPtr<Kolvarden::FUnknown> shared;
        Creator create;
        const Kolvarden::int8* answerAs;
    };
    const Service* find(const Kolvarden::TUID id) const;

    std::shared_ptr<CallLog> log_;
    std::vector<Service> services_;
    std::string hostName_ = "Tavelo";
    std::string versionText_ = "Version 7.0.3";
    std::optional<std::u16string> infoName_ = u"Tavelo";
    std::optional<std::u16string> infoVersion_ = u"Version 7.0.3";
    Kolvarden::IPtr<HostApplication> application_;
};

} // namespace qb::testhost
