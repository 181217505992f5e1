/*
 * Brings up the extension with its surroundings for a test and keeps it moving. prepare points the
 * environment at a temporary folder, then registers the modules, starts the simulator, loads the
 * extension and bundles and adds the channels, as the setup asks; start goes on to run the
 * services. From then on the host advances through pump, which the waiting calls repeat until
 * their condition holds, so a test should wait through them and not by sleeping. The destructor
 * takes the parts down with the simulator last.
 */
#include "ExtensionFixture.h"

#include <cstdlib>

#include "sdk/base/FUID.h"
#include "sdk/vst/IComponent.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace qb::test {

namespace {

// An unset variable reads as an empty string, because constructing a std::string from a null
// pointer is undefined.
std::string fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::vector<Kolvarden::Vst::IEditController*> ExtensionFixture::controllersOf(const char* processorClass)
{
    using namespace Kolvarden;
    using namespace Kolvarden::Vst;
    std::vector<IEditController*> out;
    const auto processors = host_->objects().liveObjects("UID", processorClass);
    if (processors.empty())
        return out;
    void* obj = nullptr;
    if (processors[0]->queryInterface(IComponent::iid, &obj) != kResultOk)
        return out;
    // queryInterface handed over a reference; adopting it means it is released on every path out
    // of here.
    auto component = IPtr<IComponent>::adopt(static_cast<IComponent*>(obj));
    TUID cid {};
    component->getControllerClassId(cid);
    // Room for 32 hex digits and the terminator.
    char8 text[33] = {};
    FUID(cid).toString(text);
    for (FUnknown* c : host_->objects().liveObjects("UID", text))
        if (c->queryInterface(IEditController::iid, &obj) == kResultOk) {
            out.push_back(static_cast<IEditController*>(obj));
            // Gives back the reference queryInterface added, so the returned pointers are borrowed
            // and callers must not release them.
            static_cast<IEditController*>(obj)->release();
        }
    return out;
}

qb::testhost::PortInfo devicePort(int input)
{
    qb::testhost::PortInfo port;
    const std::string name = "QB318 Input " + std::to_string(input + 1);
    // Widens char by char, which is right only because the name is plain ASCII. Input 0 becomes
    // "QB318 Input 1".
    port.name = std::u16string(name.begin(), name.end());
    return port;
}

std::string ExtensionFixture::modulePath()
{
    return fromEnv("QB318_EXTENSION_MODULE");
}

std::string ExtensionFixture::bundlePath(const std::string& name)
{
    return fromEnv("QB318_VST3_DIR") + "/" + name + ".vst3";
}

ExtensionFixture::ExtensionFixture(ExtensionSetup setup)
    : setup_(std::move(setup))
    , loop_(qb::testhost::make<qb::testhost::RunLoop>(clock_))
    , host_(std::make_unique<qb::testhost::ExtensionHost>())
{
    host_->context().application().setRunLoop(loop_.get());
}

ExtensionFixture::~ExtensionFixture()
{
    // Services stop while the run loop and the simulator still exist. The application holds the
    // loop as a raw pointer, so that is cleared before the host goes.
    host_->stopServices();
    host_->context().application().setRunLoop(nullptr);
    host_.reset();
    if (device_) {
        std::string ignored;
        device_->stop(ignored);
    }
}

bool ExtensionFixture::prepare(std::string& error)
{
    if (dir_.path().empty()) {
        error = "no temporary folder";
        return false;
    }
    registryDir_ = dir_.file("registry");
    const std::string socket = dir_.file("dev.sock");
    // Set before any module is registered or loaded, so that registration lands in this test's
    // folder and not in a shared registry.
    env_.set("QB318_REGISTRY_DIR", registryDir_);
    env_.set("QB318_DEVICE_SOCKET", socket);
    if (setup_.usbDriver && !registerModule(driverModulePath(), error))
        return false;
    if (setup_.memoryServer && !registerModule(fromEnv("QB318_MEMAPI_MODULE"), error))
        return false;
    if (setup_.device) {
        device_ = std::make_unique<DevsimProcess>(socket, setup_.devsimArgs);
        if (!device_->start(error))
            return false;
    }
    if (!host_->loadExtension(modulePath(), error))
        return false;
    for (const std::string& bundle : setup_.bundles)
        if (!host_->loadBundle(bundlePath(bundle), error))
            return false;
    if (setup_.monoInputs)
        for (int i = 0; i < 4; ++i)
            inputs_.push_back(host_->addChannel("Input " + std::to_string(i + 1), true, { devicePort(i) }));
    return true;
}

bool ExtensionFixture::start(std::string& error)
{
    return prepare(error) && host_->startServices(error);
}

bool ExtensionFixture::pumpUntil(const std::function<bool()>& until, int timeoutMs)
{
    return waitUntil(
        [&] {
            // Pumps before each check, so until() sees the effects of the round just run.
            pump();
            return until();
        },
        timeoutMs);
}

void ExtensionFixture::pump()
{
    loop_->runDue();
    host_->pumpIdle();
}

bool ExtensionFixture::waitForDeviceOpen(int timeoutMs)
{
    return pumpUntil(
        [&] {
            for (qb::testhost::HostChannel* channel : inputs_)
                if (!channel->getPaneController())
                    return false;
            // Without mono inputs there is no pane to wait for, so this stays false and the wait
            // times out.
            return !inputs_.empty();
        },
        timeoutMs);
}

std::optional<int> ExtensionFixture::deviceValue(int address, int unit)
{
    return device_ ? device_->value(address, unit) : std::nullopt;
}

bool ExtensionFixture::deviceHolds(int address, int unit, int value, int timeoutMs)
{
    // An empty optional never equals a number, so a missing simulator or unknown value counts as
    // not yet there.
    return pumpUntil([&] { return deviceValue(address, unit) == value; }, timeoutMs);
}

bool ExtensionFixture::control(const std::string& line)
{
    std::string error;
    // A reply counts as success whatever it contains; the error text is dropped.
    return device_ && device_->control(line, error).has_value();
}

} // namespace qb::test
