/*
 * Writes the chosen variant into the shared toy configuration, then makes, initializes and
 * optionally connects the component, and takes it down in reverse order on destruction. The
 * configuration and the toy log are shared state, so a second fixture alive at the same time would
 * overwrite the first one's settings. The outcome of initialize is kept in initResult for the test
 * to check.
 */
#pragma once
// One component adapter over the toy effect, initialized with the test host's application
// and connected to a message recorder in place of its controller.

#include <gtest/gtest.h>

#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/testsupport/ToyEffect.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "testhost/HostApplication.h"
#include "testhost/testsupport/MessageRecorder.h"

namespace qb::test {

// Sets the toy's configuration before the component is made.
struct ToyVariant {
    int32_t layout = 1;
    int32_t meters = 2;
    bool midi = false;
    int32_t sideChain = 0;
};

class ComponentFixture {
public:
    explicit ComponentFixture(ToyVariant variant = {}, bool connect = true)
    {
        // Starts from defaults so that fields not set below, such as linked or editor, do not
        // carry over from an earlier test.
        toyConfig() = ToyConfig {};
        toyConfig().layout = variant.layout;
        toyConfig().meterCount = variant.meters;
        toyConfig().midi = variant.midi;
        toyConfig().sideChainChannels = variant.sideChain;
        toyLog().clear();
        host = qb::testhost::make<qb::testhost::HostApplication>();
        recorder = qb::testhost::make<qb::test::MessageRecorder>();
        component = new Kolvarden::Vst::OVst3EffectWrapper;
        initResult = component->initialize(host.get());
        if (connect && initResult == Kolvarden::kResultOk) {
            component->connect(recorder.get());
            recorder->connect(component);
        }
    }
    ~ComponentFixture()
    {
        // Asks the recorder instead of relying on the connect argument, because the constructor
        // also skips connecting when initialize fails.
        if (recorder->peer() != nullptr) {
            component->disconnect(recorder.get());
            recorder->disconnect(component);
        }
        component->terminate();
        component->release();
    }
    ComponentFixture(const ComponentFixture&) = delete;
    ComponentFixture& operator=(const ComponentFixture&) = delete;

    OEffect* effect() const { return component->getEffect(); }
    OParameterStorageBase* storage() const { return component->getStorage(); }
    ToyCore* core() const { return static_cast<ToyCore*>(effect()->getCore()); }

    Kolvarden::IPtr<qb::testhost::HostApplication> host;
    Kolvarden::IPtr<qb::test::MessageRecorder> recorder;
    // Holds the reference from new, dropped by the destructor body; host and recorder are released
    // after that, so they outlive this use.
    Kolvarden::Vst::OVst3EffectWrapper* component = nullptr;
    Kolvarden::tresult initResult = Kolvarden::kResultFalse;
};

} // namespace qb::test
