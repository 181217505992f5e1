#pragma once
// The host as a device-linked plug-in meets it: the application object (the plug-in's
// context) with a run loop, the object manager with the host extension's service getter
// registered, the extension's service (a fake that hands out fake memory servers unless the
// test gives it another maker) and a recording component handler. The run loop runs on a
// manual clock that the test advances, or in real time. [main-thread]

#include <cstdint>

#include "sdk/base/IPtr.h"
#include "sdk/vst/IEditController.h"
#include "testhost/ComponentHandler.h"
#include "testhost/HostApplication.h"
#include "testhost/ObjectManager.h"
#include "testhost/ProcessData.h"
#include "testhost/RunLoop.h"
#include "testhost/testsupport/FakeOrvaneService.h"

namespace qb::test {

class FakeMemApi;

struct DeviceLinkHostOptions {
    // False: a host without the extension (no object manager on the context).
    bool withService = true;
    // False: the loop runs on the steady clock (pump() in real time).
    bool manualClock = true;
    // Where a manual clock starts, in ms.
    std::uint64_t startMs = 1000;
};

class DeviceLinkHost {
public:
    explicit DeviceLinkHost(DeviceLinkHostOptions options = {});
    ~DeviceLinkHost();
    DeviceLinkHost(const DeviceLinkHost&) = delete;
    DeviceLinkHost& operator=(const DeviceLinkHost&) = delete;

    // What initialize is given.
    testhost::HostApplication* context() const { return application_.get(); }
    testhost::RunLoop& runLoop() const { return *runLoop_; }
    testhost::ObjectManager& objects() const { return *objects_; }
    FakeOrvaneService& service() const { return *service_; }
    testhost::ComponentHandler& handler() const { return *handler_; }
    // The manual clock (also present, unused, with the steady one).
    testhost::ManualClock& clock() { return manual_; }
    // The clock's time truncated to 32 bits, as a plug-in's tick count.
    std::uint32_t ticks() const;

    // Manual clock: advances it by ms in steps of 1 ms, delivering every timer tick that
    // falls due. Steady clock: runs the loop in real time for ms (or until `until`).
    int advance(std::uint64_t ms);
    int pump(std::uint64_t ms, const std::function<bool()>& until = {});

    // The index-th memory server the service made, when it is a fake (no reference added).
    FakeMemApi* server(int index = 0) const;

private:
    DeviceLinkHostOptions options_;
    testhost::ManualClock manual_;
    testhost::SteadyClock steady_;
    Kolvarden::IPtr<testhost::RunLoop> runLoop_;
    Kolvarden::IPtr<testhost::HostApplication> application_;
    Kolvarden::IPtr<testhost::ObjectManager> objects_;
    Kolvarden::IPtr<FakeOrvaneService> service_;
    Kolvarden::IPtr<testhost::ComponentHandler> handler_;
};

// What a host does with the output parameter changes of one process call: the last point of
// each queue goes to the controller's setParamNormalized. Answers the points forwarded.
int forwardOutputChanges(testhost::ParameterChanges& changes, Kolvarden::Vst::IEditController* controller);

} // namespace qb::test
