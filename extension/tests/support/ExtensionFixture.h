#pragma once
// The extension module as a host runs it in the tests: the test host with the module loaded,
// the real memory server and USB driver modules registered in the test's own registry, and
// the device simulator as a process of its own. By default the host's mixer has the four
// mono inputs of the device, so that the device's first connection shows as their panes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/testsupport/DevsimProcess.h"
#include "sdk/vst/IEditController.h"
#include "testhost/ExtensionHost.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace qb::test {

// Generous: several processes share a loaded machine.
inline constexpr int kSlowMs = 20000;

struct ExtensionSetup {
    bool usbDriver = true; // the USB driver stand-in is registered
    bool memoryServer = true; // the memory server is registered
    bool device = true; // the simulator runs
    bool monoInputs = true; // the mixer has channels "Input 1".."Input 4" on the device's inputs
    // Effect bundles loaded before the extension starts (names under the build's vst3 folder,
    // without ".vst3").
    std::vector<std::string> bundles;
    std::vector<std::string> devsimArgs { "--meter-interval", "20" };
};

class ExtensionFixture {
public:
    explicit ExtensionFixture(ExtensionSetup setup = {});
    ~ExtensionFixture();
    ExtensionFixture(const ExtensionFixture&) = delete;
    ExtensionFixture& operator=(const ExtensionFixture&) = delete;

    // Registry, simulator, module and bundles; false with a reason.
    bool prepare(std::string& error);
    // prepare, then the host starts the extension's service.
    bool start(std::string& error);
    // Idle rounds (and the host's run loop, whose timers the effects' controllers use) until
    // until() holds; false after timeoutMs.
    bool pumpUntil(const std::function<bool()>& until, int timeoutMs = kSlowMs);
    // Until the device answered the extension and the inputs' panes were attached.
    bool waitForDeviceOpen(int timeoutMs = kSlowMs);

    // The simulator's value of a parameter, and a control command.
    std::optional<int> deviceValue(int address, int unit);
    bool deviceHolds(int address, int unit, int value, int timeoutMs = kSlowMs);
    bool control(const std::string& line);

    qb::testhost::ExtensionHost& host() { return *host_; }
    qb::testhost::RunLoop& runLoop() { return *loop_; }
    // One idle round with the run loop's due timers.
    void pump();
    qb::testhost::HostChannel* input(int index) const { return inputs_.at(size_t(index)); }
    DevsimProcess* device() const { return device_.get(); }
    const std::string& registryDir() const { return registryDir_; }

    // The controllers the host's plug-in manager made for the processor class (its class id
    // as 32 hex digits): the controller class the first such processor names, oldest first.
    // The fixture's host keeps them alive.
    std::vector<Kolvarden::Vst::IEditController*> controllersOf(const char* processorClass);

    // The module under test and a bundle's path.
    static std::string modulePath();
    static std::string bundlePath(const std::string& name);

private:
    ExtensionSetup setup_;
    TempDir dir_ { "extension" };
    ScopedEnv env_;
    std::string registryDir_;
    std::unique_ptr<DevsimProcess> device_;
    qb::testhost::SteadyClock clock_;
    Kolvarden::IPtr<qb::testhost::RunLoop> loop_;
    std::unique_ptr<qb::testhost::ExtensionHost> host_;
    std::vector<qb::testhost::HostChannel*> inputs_;
};

// The default set-up without the mixer's four inputs.
inline ExtensionSetup withoutInputs()
{
    ExtensionSetup s;
    s.monoInputs = false;
    return s;
}

// The port layouts of the mixer's channels: the device's input names.
qb::testhost::PortInfo devicePort(int input);

} // namespace qb::test
