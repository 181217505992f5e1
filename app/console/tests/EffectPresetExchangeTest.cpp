// One preset format for the application's effect windows and the effect modules, over the
// simulated device: for each of the nine modules, a preset the module saves (as the host
// extension saves it, in the test host with the extension's service linking it to the device)
// and one the application's window saves hold the same chunks, and loading either of them in
// the module or in the window leaves the device's memory byte for byte the same.
#include "EffectWindows.h"
#include "ServerMemory.h"
#include "app/core/MySettings.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "app/testsupport/SimulatedDevice.h"
#include "devsim/testsupport/DeviceServer.h"
#include "extension/IOrvanePlugin.h"
#include "memapi/model/ParamAddress.h"
#include "sdk/base/IPtr.h"
#include "sdk/testsupport/PresetEdit.h"
#include "sdk/vst/FileStream.h"
#include "sdk/vst/PresetFile.h"
#include "sdk/vst/PresetLoader.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;
using namespace Kolvarden;
using namespace Kolvarden::Vst;
namespace mem = qb::mem;

using Window = EffectWindowKind;

struct ModuleCase {
    const char* name;
    const char* bundle;
    Window window;
    int type; // amp model or reverb type
    bool pair; // the strip shown is half of a stereo pair
    int strip; // the input strip the window shows
    int unit; // the effect's DSP unit
};

const ModuleCase kModules[] = {
    { "MonoStrip", "QB318-ChStrip_m", Window::kStrip, 0, false, 1, 1 },
    { "StereoStrip", "QB318-ChStrip_s", Window::kStrip, 0, true, 2, 2 },
    { "Clean", "QB318-TK_Heritage_CLEAN", Window::kAmp, 0, false, 0, 0 },
    { "Crunch", "QB318-TK_Heritage_CRUNCH", Window::kAmp, 1, false, 0, 0 },
    { "Lead", "QB318-TK_Heritage_LEAD", Window::kAmp, 2, false, 0, 0 },
    { "Drive", "QB318-TK_Heritage_DRIVE", Window::kAmp, 3, false, 0, 0 },
    { "Hall", "QB318-LUM-Q_HALL", Window::kReverb, 0, false, 0, 0 },
    { "Room", "QB318-LUM-Q_ROOM", Window::kReverb, 1, false, 0, 0 },
    { "Plate", "QB318-LUM-Q_PLATE", Window::kReverb, 2, false, 0, 0 },
};

// The device addresses of an effect's settings, in the order they are set: the strip's block
// (its morph position first: the device sets the compressor from it), the amp's bypass and its
// model's block, the reverb's bypass and the parameters after its type.
std::vector<int> effectAddresses(const ModuleCase& c)
{
    std::vector<int> out;
    switch (c.window) {
    case Window::kStrip:
        out.push_back(mem::FxMorphValue);
        for (int a = mem::FxStereoLinkOnf; a <= mem::FxEqPeqGain; ++a)
            if (a != mem::FxMorphValue)
                out.push_back(a);
        break;
    case Window::kAmp:
        out.push_back(mem::GtrFxBypass);
        for (int a = 89 + 18 * c.type; a <= 106 + 18 * c.type; ++a)
            out.push_back(a);
        break;
    case Window::kReverb:
        out.push_back(mem::FxRevBypass);
        for (int a = mem::FxRevType + 1; a <= mem::FxRevType + 11; ++a)
            out.push_back(a);
        break;
    }
    return out;
}

template <class I> IPtr<I> query(FUnknown* object)
{
    void* obj = nullptr;
    if (!object || object->queryInterface(I::iid, &obj) != kResultOk)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// The device's memory now against what it held when the user saved, line by line.
void expectSame(const std::vector<std::string>& atSave, const std::vector<std::string>& now)
{
    for (size_t i = 0; i < std::min(atSave.size(), now.size()); ++i)
        if (atSave[i] != now[i])
            ADD_FAILURE() << "saved: " << atSave[i] << "  now: " << now[i];
    EXPECT_EQ(atSave.size(), now.size());
}

// A user's change of the effect in its editor: every parameter of the module moved on, each
// written to the device by the module's controller.
void changeEveryParameter(IEditController* controller)
{
    ASSERT_NE(controller, nullptr);
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info {};
        if (controller->getParameterInfo(i, info) != kResultOk || (info.flags & ParameterInfo::kIsReadOnly))
            continue;
        const ParamValue now = controller->getParamNormalized(info.id);
        controller->setParamNormalized(info.id, now < 0.5 ? now + 0.5 : now - 0.5);
    }
}

// A chunk of a preset file ("Comp" or "Cont"); empty when the file has none.
std::vector<uint8> chunkOf(const QString& path, ChunkType type)
{
    return readPresetChunk(QFile::encodeName(path).constData(), type, 1 << 20).bytes;
}

// The module in the test host as the host extension holds it: started with the extension's
// service (whose memory servers are on the simulated device), then attached at the case's unit
// to the extension's own server once that holds the device's memory.
class HostedPlugIn {
public:
    // openServer: a server on the device that holds the device's memory.
    using OpenServer = std::function<IQBMemAPI*()>;
    HostedPlugIn(qb::testhost::VstModule& module, const OpenServer& openServer)
    {
        qb::test::DeviceLinkHostOptions options;
        options.manualClock = false;
        host_ = std::make_unique<qb::test::DeviceLinkHost>(options);
        host_->service().setServerFactory(openServer);
        std::string error;
        EXPECT_TRUE(qb::testhost::findComponentClass(module.factory(), cid_));
        plug_ = qb::testhost::PlugInstance::create(module.factory(), cid_, error);
        if (!plug_ || !plug_->initialize(host_->context(), error) || !plug_->connect(error)) {
            ADD_FAILURE() << error;
            plug_.reset();
            return;
        }
        plug_->setComponentHandler(&host_->handler());
        plug_->syncComponentState(error);
        server_ = openServer();
    }
    void attach(int unit)
    {
        auto plugin = query<IOrvanePlugin>(plug_->component());
        ASSERT_TRUE(plugin && server_);
        plugin->attachDevice(server_, uint16(unit), false);
        plugin->setDeviceFlag(true);
    }
    ~HostedPlugIn()
    {
        if (plug_)
            plug_->shutdown();
        if (server_)
            server_->Release();
    }
    bool ok() const { return plug_ != nullptr; }
    IEditController* controller() const { return plug_ ? plug_->controller() : nullptr; }
    FUID classId() const { return FUID(cid_); }
    // The server the module is attached to.
    IQBMemAPI* server() const { return server_; }
    bool save(const QString& path)
    {
        FileStream* s = FileStream::open(QFile::encodeName(path).constData(), "wb");
        if (!s)
            return false;
        const bool saved = PresetFile::savePreset(s, classId(), plug_->component(), plug_->controller());
        s->release();
        return saved;
    }
    bool load(const QString& path)
    {
        FileStream* s = FileStream::open(QFile::encodeName(path).constData(), "rb");
        if (!s)
            return false;
        const bool loaded = PresetFile::loadPreset(s, classId(), plug_->component(), plug_->controller());
        s->release();
        return loaded;
    }
    // Runs the host's loop until `ticks` more timer ticks have reached the module (its
    // controller follows the device on its timer).
    bool runTicks(int ticks)
    {
        const int until = host_->runLoop().ticksDelivered() + ticks;
        host_->pump(std::uint64_t(kSlowMs), [&] { return host_->runLoop().ticksDelivered() >= until; });
        return host_->runLoop().ticksDelivered() >= until;
    }

private:
    std::unique_ptr<qb::test::DeviceLinkHost> host_;
    TUID cid_ {};
    std::unique_ptr<qb::testhost::PlugInstance> plug_;
    IQBMemAPI* server_ = nullptr;
};

class EffectPresetExchange : public SimulatedDeviceTest, public testing::WithParamInterface<ModuleCase> {
protected:
    EffectPresetExchange()
        : SimulatedDeviceTest("fxpresets")
    {
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SimulatedDeviceTest::SetUp());
        resources::initResources();
        MySettings().remove(QStringLiteral("FX"));
        const ModuleCase& c = GetParam();
        // The device runs the case's effect, its strips paired as the case has them.
        if (const std::string runs = deviceRunsEffect(c.window, c.type); !runs.empty())
            control(runs);
        if (c.pair)
            for (int s : { c.strip, c.strip + 1 })
                control("set " + std::to_string(mem::ChPairOnf) + " "
                    + std::to_string(SetupData::physicalChannel(s)) + " 1");
        api_ = openServerWithMemory();
        ASSERT_TRUE(api_);
        setup_ = std::make_unique<SetupData>(nullptr, serverParts(api_));
        if (c.window != Window::kReverb)
            setup_->setChFxType(c.strip, c.window == Window::kStrip ? 0 : 1 + c.type);
        ASSERT_TRUE(pumpUntil([&] { return setup_->isPaired(c.strip) == c.pair; }, kSlowMs));
        std::string error;
        module_ = qb::testhost::VstModule::load(std::string(QB_VST3_DIR) + "/" + c.bundle + ".vst3", error);
        ASSERT_TRUE(module_) << error;
        folder_ = QDir::homePath() + QStringLiteral("/fxpresets-") + QLatin1String(c.name);
        QDir().mkpath(folder_);
    }
    void TearDown() override
    {
        setup_.reset();
        if (api_)
            api_->Release();
        if (module_) {
            std::string error;
            EXPECT_TRUE(module_->unload(error)) << error;
        }
        stopDevice();
    }

    // The case's window, with its editor, on the application's server.
    std::unique_ptr<EffectEditorWindow> openWindow()
    {
        const ModuleCase& c = GetParam();
        auto w = openEffectWindow(setup_.get(), api_, c.window, c.type, c.strip, &channels_);
        EXPECT_TRUE(w->currentEditor());
        EXPECT_EQ(w->currentEditor() ? w->currentEditor()->property("unit").toInt() : -1, c.unit);
        return w;
    }

    // Settings of the case's effect, set on the device and held by the application's server.
    void setEffect(const std::vector<int>& values)
    {
        ASSERT_NO_FATAL_FAILURE(drainServer());
        const ModuleCase& c = GetParam();
        const std::vector<int> addresses = effectAddresses(c);
        for (size_t i = 0; i < addresses.size(); ++i)
            control("set " + std::to_string(addresses[i]) + " " + std::to_string(c.unit) + " "
                + std::to_string(values[i]));
        ASSERT_TRUE(waitHolds(api_, values))
            << "the application's server follows the device" << mismatch(api_, values);
    }
    // A window closed before may have left writes in the application's server that would reach
    // the device after the settings set next: the server sends its writes in order, so once two
    // of its own (the sentinel's value flipped and put back) are on the device, every earlier
    // one is.
    void drainServer() { ASSERT_TRUE(drained(api_)); }
    bool drained(IQBMemAPI* server)
    {
        const std::string sentinel = std::to_string(mem::ChPhaseOnf);
        const std::optional<int> kept = deviceValue(sentinel, 3);
        if (!kept)
            return false;
        for (const int value : { 1 - *kept, *kept }) {
            server->setValue(mem::ChPhaseOnf, 3, value, 0, 0, true);
            if (!pumpUntil([&] { return deviceValue(sentinel, 3) == value; }, kSlowMs))
                return false;
        }
        return true;
    }
    // The device's memory once every write server sent until now is on it.
    std::vector<std::string> settledDump(IQBMemAPI* server)
    {
        EXPECT_TRUE(drained(server));
        return dump();
    }
    std::string mismatch(IQBMemAPI* server, const std::vector<int>& values)
    {
        std::string out;
        const std::vector<int> addresses = effectAddresses(GetParam());
        for (size_t i = 0; i < addresses.size(); ++i) {
            int32_t v = 0;
            server->getValue(uint16_t(addresses[i]), uint16_t(GetParam().unit), &v, 0);
            if (v != values[i])
                out += " " + std::to_string(addresses[i]) + ": " + std::to_string(v) + " not "
                    + std::to_string(values[i]) + " (device "
                    + std::to_string(deviceValue(std::to_string(addresses[i]), GetParam().unit).value_or(-1))
                    + ")";
        }
        return out;
    }
    // Until the server holds the values; a server that opened meanwhile may have asked for
    // the device's memory before its port was ready: it asks again.
    bool waitHolds(IQBMemAPI* server, const std::vector<int>& values)
    {
        const ModuleCase& c = GetParam();
        const std::vector<int> addresses = effectAddresses(c);
        auto holds = [&] {
            for (size_t i = 0; i < addresses.size(); ++i) {
                int32_t v = 0;
                if (!server || server->getValue(uint16_t(addresses[i]), uint16_t(c.unit), &v, 0) != S_OK
                    || v != values[i])
                    return false;
            }
            return true;
        };
        for (int round = 0; round < 4; ++round) {
            if (pumpUntil(holds, kSlowMs / 2))
                return true;
            requestMemory(server);
        }
        return false;
    }
    // Opens servers that hold the device's memory, values for the effect: a server whose
    // memory is still on its way would let the module write its defaults to the device.
    HostedPlugIn::OpenServer serverHolding(const std::vector<int>& values)
    {
        return [this, values]() -> IQBMemAPI* {
            IQBMemAPI* server = openServerWithMemory();
            if (server && !waitHolds(server, values)) {
                ADD_FAILURE() << "a new server holds the device's memory" << mismatch(server, values);
                server->Release();
                return nullptr;
            }
            return server;
        };
    }
    // The module as the host extension holds it, on a server that holds values, attached at the
    // case's unit once its controller has followed the device; null when that failed.
    std::unique_ptr<HostedPlugIn> attachedPlugIn(const std::vector<int>& values)
    {
        auto plugIn = std::make_unique<HostedPlugIn>(*module_, serverHolding(values));
        if (!plugIn->ok() || !plugIn->server())
            return nullptr;
        plugIn->attach(GetParam().unit);
        if (testing::Test::HasFatalFailure() || !plugIn->runTicks(5))
            return nullptr;
        return plugIn;
    }
    // Values over the parameters' ranges, differing with seed.
    std::vector<int> effectValues(int seed)
    {
        std::vector<int> values;
        for (int a : effectAddresses(GetParam())) {
            int32_t min = 0, max = 0, isSigned = 0;
            api_->getRange(uint16_t(a), &min, &max, &isSigned);
            values.push_back(min + (a * 7 + seed) % (max - min + 1));
        }
        return values;
    }
    std::vector<std::string> dump()
    {
        std::string error;
        const auto lines = device->control("dump list", error);
        EXPECT_TRUE(lines) << error;
        return lines ? *lines : std::vector<std::string> {};
    }
    // The sentinel: a write of the loading side's server after the load's writes, which the
    // server sends in order; the device has every one of them once it holds the sentinel.
    void resetSentinel() { control("set " + std::to_string(mem::ChPhaseOnf) + " 3 0"); }

    // The device after loading path in the module, and after loading it in the window, both
    // from the same device settings.
    void exchange(const QString& path, const std::vector<int>& start)
    {
        std::vector<std::string> inModule;
        {
            resetSentinel();
            ASSERT_NO_FATAL_FAILURE(setEffect(start));
            const auto attached = attachedPlugIn(start);
            ASSERT_TRUE(attached);
            HostedPlugIn& plugIn = *attached;
            const std::vector<std::string> before = dump();
            ASSERT_TRUE(plugIn.load(path));
            ASSERT_TRUE(plugIn.runTicks(5));
            plugIn.server()->setValue(mem::ChPhaseOnf, 3, 1, 0, 0, true);
            ASSERT_TRUE(
                pumpUntil([&] { return deviceValue(std::to_string(mem::ChPhaseOnf), 3) == 1; }, kSlowMs));
            inModule = dump();
            EXPECT_NE(inModule, before) << "the preset set the effect";
        }
        {
            ASSERT_NO_FATAL_FAILURE(setEffect(start));
            std::unique_ptr<EffectEditorWindow> w = openWindow();
            ASSERT_TRUE(w->loadPreset(path));

            std::vector<std::string> inWindow;
            EXPECT_TRUE(pumpUntil([&] { return (inWindow = dump()) == inModule; }, kSlowMs));
            for (size_t i = 0; i < std::min(inWindow.size(), inModule.size()); ++i)
                if (inWindow[i] != inModule[i])
                    ADD_FAILURE() << "module: " << inModule[i] << "  window: " << inWindow[i];
            EXPECT_EQ(inWindow.size(), inModule.size());
        }
    }

    IQBMemAPI* api_ = nullptr;
    std::unique_ptr<SetupData> setup_;
    UnitChannels channels_ { GetParam().unit };
    std::unique_ptr<qb::testhost::VstModule> module_;
    QString folder_;
};

TEST_P(EffectPresetExchange, PresetsOfTheModuleAndOfTheWindowAreOneFormatAndLoadAlike)
{
    ScriptedMessageBoxes boxes;
    const QString byModule = folder_ + QStringLiteral("/module.vstpreset");
    const QString byWindow = folder_ + QStringLiteral("/window.vstpreset");
    const std::vector<int> saved = effectValues(3);
    const std::vector<int> other = effectValues(11);
    ASSERT_NE(saved, other);

    // Both save the same device settings.
    FUID classId;
    ASSERT_NO_FATAL_FAILURE(setEffect(saved));
    {
        const auto attached = attachedPlugIn(saved);
        ASSERT_TRUE(attached);
        HostedPlugIn& plugIn = *attached;
        ASSERT_TRUE(plugIn.save(byModule));
        classId = plugIn.classId();
    }
    {
        ScriptedFileDialogs dialogs;
        std::unique_ptr<EffectEditorWindow> w = openWindow();
        dialogs.answer(byWindow);
        w->fileSave();
    }
    ASSERT_TRUE(QFile::exists(byWindow));
    EXPECT_EQ(checkPresetClassId(QFile::encodeName(byWindow).constData(), classId), 1)
        << "the window saves under the module's class";
    const std::vector<uint8> component = chunkOf(byModule, ChunkType::kComponentState);
    ASSERT_FALSE(component.empty());
    EXPECT_EQ(chunkOf(byWindow, ChunkType::kComponentState), component);
    EXPECT_EQ(chunkOf(byWindow, ChunkType::kControllerState), chunkOf(byModule, ChunkType::kControllerState));

    // Either file, loaded in the module or in the window, leaves the device alike.
    ASSERT_NO_FATAL_FAILURE(exchange(byModule, other));
    ASSERT_NO_FATAL_FAILURE(exchange(byWindow, other));
    EXPECT_TRUE(boxes.shown().empty());
}

// Save, change, load: the device holds again, byte for byte, what it held when the preset was
// saved (for the strip, values its morph position does not give), in the application's window
// and in the module as the host extension holds it.
TEST_P(EffectPresetExchange, ALoadedPresetGivesBackTheDeviceAsItWasSaved)
{
    ScriptedMessageBoxes boxes;
    const std::vector<int> saved = effectValues(3);
    {
        SCOPED_TRACE("the application's window");
        const QString path = folder_ + QStringLiteral("/round-trip-window.vstpreset");
        ASSERT_NO_FATAL_FAILURE(setEffect(saved));
        std::unique_ptr<EffectEditorWindow> w = openWindow();
        ScriptedFileDialogs dialogs;
        QFile::remove(path); // a file of an earlier run would be asked about
        dialogs.answer(path);
        w->fileSave();
        ASSERT_TRUE(QFile::exists(path));
        const std::vector<std::string> atSave = settledDump(api_);
        ASSERT_NO_FATAL_FAILURE(
            changeEveryParameter(query<IEditController>(w->currentEffect()->component()).get()));
        ASSERT_NE(settledDump(api_), atSave);
        ASSERT_TRUE(w->loadPreset(path));
        expectSame(atSave, settledDump(api_));

        // Without the controller's part the file is the module's preset all the same; its
        // component chunk cut short, it is refused and changes nothing.
        const auto edited = [&](const char* name, int64_t componentBytes, bool dropController) {
            QFile in(path);
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            const std::string bytes
                = qb::test::editedPreset(in.readAll().toStdString(), componentBytes, dropController);
            EXPECT_FALSE(bytes.empty());
            const QString to = folder_ + QLatin1String(name);
            QFile out(to);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes.data(), qsizetype(bytes.size()));
            return to;
        };
        const QString bare = edited("/round-trip-bare.vstpreset", -1, true);
        const QString cut = edited("/round-trip-cut.vstpreset",
            int64_t(chunkOf(path, ChunkType::kComponentState).size() / 2), false);
        ASSERT_NO_FATAL_FAILURE(
            changeEveryParameter(query<IEditController>(w->currentEffect()->component()).get()));
        ASSERT_TRUE(w->loadPreset(bare));
        expectSame(atSave, settledDump(api_));
        ASSERT_NO_FATAL_FAILURE(
            changeEveryParameter(query<IEditController>(w->currentEffect()->component()).get()));
        const std::vector<std::string> changed = settledDump(api_);
        EXPECT_FALSE(w->loadPreset(cut));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().back().text, QStringLiteral("Failed to load preset file."));
        expectSame(changed, settledDump(api_));
    }
    {
        SCOPED_TRACE("the module in the host");
        const QString path = folder_ + QStringLiteral("/round-trip-module.vstpreset");
        ASSERT_NO_FATAL_FAILURE(setEffect(saved));
        const auto attached = attachedPlugIn(saved);
        ASSERT_TRUE(attached);
        HostedPlugIn& plugIn = *attached;
        ASSERT_TRUE(plugIn.save(path));
        const std::vector<std::string> atSave = settledDump(plugIn.server());
        ASSERT_NO_FATAL_FAILURE(changeEveryParameter(plugIn.controller()));
        ASSERT_NE(settledDump(plugIn.server()), atSave);
        ASSERT_TRUE(plugIn.load(path));
        ASSERT_TRUE(plugIn.runTicks(5));
        expectSame(atSave, settledDump(plugIn.server()));
    }
}

// A scene whose strip values were edited after its morph position, recalled with the strip's
// window open: the device reports those values before the position (in address order), and
// neither the editor nor a preset saved then may take the morph's values for them.
class StripSceneRecall : public EffectPresetExchange { };

TEST_P(StripSceneRecall, TheEditorAndAPresetSavedThenHoldTheDevicesValues)
{
    const ModuleCase& c = GetParam();
    ScriptedMessageBoxes boxes;
    const std::vector<int> scene = effectValues(3);
    ASSERT_NO_FATAL_FAILURE(setEffect(scene));
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(api_->getCurrentScene(&blob, &size, false), S_OK);
    const std::vector<uint8_t> recalled(blob, blob + size);
    CoTaskMemFree(blob);
    const std::vector<int> other = effectValues(11);
    const std::vector<int> addresses = effectAddresses(c);
    // The scene recalled through server, as the application recalls one: the device's memory
    // once it holds the scene.
    const auto recall = [&](IQBMemAPI* server) {
        EXPECT_TRUE(drained(server));
        EXPECT_EQ(server->setCurrentScene(recalled.data(), uint32_t(recalled.size()), 1), S_OK);
        EXPECT_TRUE(pumpUntil(
            [&] {
                for (size_t i = 0; i < addresses.size(); ++i)
                    if (deviceValue(std::to_string(addresses[i]), c.unit) != scene[i])
                        return false;
                return true;
            },
            kSlowMs))
            << "the device holds the scene";
        return settledDump(server);
    };
    // The editor shows the device's compressor and EQ values (parameters 1..17).
    const auto expectEditorHoldsTheDevice = [&](IEditController* controller) {
        int j = 0;
        for (int a = mem::FxCompAttack; a <= mem::FxEqPeqGain; ++a) {
            if (a == mem::FxMorphValue || a == mem::FxEqBypass)
                continue;
            const ParamID id = ParamID(++j);
            const double plain = controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
            EXPECT_EQ(std::lround(plain), deviceValue(std::to_string(a), c.unit).value_or(-1))
                << "address " << a;
        }
        EXPECT_EQ(j, 17);
    };
    {
        SCOPED_TRACE("the application's window");
        ASSERT_NO_FATAL_FAILURE(setEffect(other));
        std::unique_ptr<EffectEditorWindow> w = openWindow();
        const auto controller = query<IEditController>(w->currentEffect()->component());
        ASSERT_TRUE(controller);
        const std::vector<std::string> atRecall = recall(api_);
        expectEditorHoldsTheDevice(controller.get());

        const QString path = folder_ + QStringLiteral("/recalled-window.vstpreset");
        ScriptedFileDialogs dialogs;
        QFile::remove(path); // a file of an earlier run would be asked about
        dialogs.answer(path);
        w->fileSave();
        ASSERT_TRUE(QFile::exists(path));
        ASSERT_NO_FATAL_FAILURE(changeEveryParameter(controller.get()));
        ASSERT_TRUE(w->loadPreset(path));
        expectSame(atRecall, settledDump(api_));
    }
    {
        SCOPED_TRACE("the module in the host");
        ASSERT_NO_FATAL_FAILURE(setEffect(other));
        const auto attached = attachedPlugIn(other);
        ASSERT_TRUE(attached);
        const std::vector<std::string> atRecall = recall(attached->server());
        expectEditorHoldsTheDevice(attached->controller());

        const QString path = folder_ + QStringLiteral("/recalled-module.vstpreset");
        ASSERT_TRUE(attached->save(path));
        ASSERT_NO_FATAL_FAILURE(changeEveryParameter(attached->controller()));
        ASSERT_TRUE(attached->load(path));
        ASSERT_TRUE(attached->runTicks(5));
        expectSame(atRecall, settledDump(attached->server()));
    }
    EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Strips, StripSceneRecall, testing::Values(kModules[0], kModules[1]),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Modules, EffectPresetExchange, testing::ValuesIn(kModules),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
