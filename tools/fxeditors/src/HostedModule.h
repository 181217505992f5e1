#pragma once
// One instance of the effect module compiled into this plug-in, hosted as the host extension
// hosts it in a DAW: its hardware-linked component and controller, made from the module's own
// classes, initialized with a host context of ours (the application's loop as run loop, and
// the extension's service, whose device objects are the window's), connected to each other,
// and attached to a device and unit as the extension attaches them. An idle round passes the
// controller's edits to the component and the device's meters back to the controller.
// [main-thread]

#include <QString>
#include <QTimer>

#include <memory>

#include "memapi/IQBMemAPI.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/IPlugView.h"

namespace qb::testhost {
class ObjectManager;
class ParameterChanges;
class PlugInstance;
}

namespace qb::fxeditors {

class QtRunLoop;
class ModuleContext;
class ModuleEditHandler;
class DeviceService;

class HostedModule {
public:
    // Null, with the reason, when the module's classes cannot be made or refuse to start.
    static std::unique_ptr<HostedModule> create(QtRunLoop* loop, QString& error);
    // Disconnects and terminates both halves, controller first.
    ~HostedModule();
    HostedModule(const HostedModule&) = delete;
    HostedModule& operator=(const HostedModule&) = delete;

    Kolvarden::Vst::IComponent* component() const;
    Kolvarden::Vst::IEditController* controller() const;

    // The effect follows api (null: none) at unit from now on; api keeps its owner's
    // reference and gets one from the effect's storage.
    void attach(IQBMemAPI* api, int unit);
    void setSampleRate(int hz);
    // The controller's editor view (one reference for the caller), or null.
    Kolvarden::IPtr<Kolvarden::IPlugView> createView();
    // A user's change of a parameter on a page of the host: the controller's value (which
    // writes the device) and the component's, at the next idle round.
    void edit(Kolvarden::Vst::ParamID id, double normalized);

    // Instances alive in this library, of any build.
    static int liveCount();

private:
    HostedModule();
    void idle();

    Kolvarden::IPtr<ModuleContext> context_;
    Kolvarden::IPtr<qb::testhost::ObjectManager> objects_;
    Kolvarden::IPtr<DeviceService> service_;
    Kolvarden::IPtr<ModuleEditHandler> handler_;
    std::unique_ptr<qb::testhost::PlugInstance> plug_;
    Kolvarden::IPtr<qb::testhost::ParameterChanges> input_;
    Kolvarden::IPtr<qb::testhost::ParameterChanges> output_;
    Kolvarden::Vst::ProcessData data_ {};
    QTimer idle_;
};

} // namespace qb::fxeditors
