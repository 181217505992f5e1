// Scenes against the real memory server module over the USB driver stand-in and the device
// simulator in its own process: a stored scene recalled after changes gives the server the
// stored blob back byte for byte, and the device's memory follows; a scene file's current
// state read back reaches the device too, and one the server would refuse or that was cut short
// changes nothing.
#include "app/testsupport/SimulatedDevice.h"

#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"
#include "app/testsupport/FakeManagers.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include "memapi/model/ParamAddress.h"
#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;
using qb::mem::ChSendMixBus1Level;
using qb::mem::ChSendMixBus1Pan;
using qb::mem::FxCompDrive;
using qb::mem::MasterMixBus1Level;
using qb::mem::MasterMixBus1Onf;

std::vector<std::uint8_t> currentScene(IQBMemAPI* api)
{
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    if (FAILED(api->getCurrentScene(&blob, &size, false)))
        return {};
    std::vector<std::uint8_t> bytes(blob, blob + size);
    CoTaskMemFree(blob);
    return bytes;
}

class SceneDeviceEndToEnd : public SimulatedDeviceTest {
protected:
    SceneDeviceEndToEnd()
        : SimulatedDeviceTest("scenedevice")
    {
    }

    void TearDown() override
    {
        if (setup && setup->memApi())
            setup->memApi()->closeDevice();
        setup.reset();
        stopDevice();
    }

    int32_t serverValue(uint16_t address, uint16_t channel)
    {
        int32_t value = -1;
        setup->memApi()->getValue(address, channel, &value, 0);
        return value;
    }

    // The application's start-up: the setup data creates the server through COM, then the
    // device is opened and its memory requested; done once the device's memory has arrived.
    void connect()
    {
        control("set ChSendMixBus1Level 2 77"); // only the device holds this: it shows the dump arrived
        SetupDataParts parts;
        parts.muteSolo = [this](SetupData&) {
            auto made = std::make_unique<FakeMuteSolo>();
            muteSolo = made.get();
            return made;
        };
        setup = std::make_unique<SetupData>(nullptr, parts);
        ASSERT_TRUE(setup->hasServer());
        IQBMemAPI* api = setup->memApi();
        IModelService* model = setup->modelService();
        ASSERT_TRUE(waitUntil([&] { return model->isDeviceConnected() == S_OK; }, kSlowMs));
        ASSERT_EQ(api->openDevice(), S_OK);
        const char name[] = "EDITOR\n1.0.1";
        ASSERT_EQ(model->sendCommand(kCmdStatusCommand, nullptr, 0), S_OK);
        ASSERT_EQ(model->sendCommand(kCmdText, name, sizeof name), S_OK);
        ASSERT_EQ(model->sendCommand(kCmdDumpRequestAll, nullptr, 0), S_OK);
        ASSERT_TRUE(waitUntil([&] { return serverValue(ChSendMixBus1Level, 2) == 77; }, kSlowMs));
    }

    std::unique_ptr<SetupData> setup;
    FakeMuteSolo* muteSolo = nullptr;
};

TEST_F(SceneDeviceEndToEnd, ARecalledSceneIsTheStoredBlobInTheServerAndTheDevice)
{
    connect();
    SceneMemory& scenes = *setup->sceneMemory();
    IQBMemAPI* api = setup->memApi();
    ASSERT_TRUE(api->setValue(ChSendMixBus1Level, 1, 40, 0, 0, true) == S_OK);
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChSendMixBus1Level", 1) == 40; }, kSlowMs));

    ASSERT_TRUE(scenes.storeScene(3, QStringLiteral("Stage")));
    const QByteArray stored = scenes.scene(3)->blob;
    ASSERT_EQ(stored.size(), 2888);

    // Changes from this side and from the device's own panel.
    ASSERT_EQ(api->setValue(ChSendMixBus1Level, 1, 100, 0, 0, true), S_OK);
    control("set ChSendMixBus1Pan 0 -9");
    ASSERT_TRUE(waitUntil([&] { return serverValue(ChSendMixBus1Pan, 0) == -9; }, kSlowMs));
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChSendMixBus1Level", 1) == 100; }, kSlowMs));
    const std::vector<std::uint8_t> storedBytes(stored.begin(), stored.end());
    ASSERT_NE(currentScene(api), storedBytes);
    ASSERT_NE(deviceScene(), storedBytes);
    ASSERT_FALSE(deviceScene().empty());

    ASSERT_TRUE(scenes.recallScene(3, 1));

    EXPECT_EQ(currentScene(api), storedBytes);
    // The device's memory follows: every scene parameter as stored.
    EXPECT_TRUE(waitUntil([&] { return deviceScene() == storedBytes; }, kSlowMs));
    EXPECT_EQ(deviceValue("ChSendMixBus1Level", 1), 40);
    EXPECT_EQ(deviceValue("ChSendMixBus1Pan", 0), 0);
    EXPECT_EQ(deviceValue("ChSendMixBus1Level", 2), 77);
    EXPECT_EQ(muteSolo->calls.back(), "slotSceneRecall()");
}

TEST_F(SceneDeviceEndToEnd, TheCurrentStateOfAReadSceneFileReachesTheDevice)
{
    connect();
    SceneMemory& scenes = *setup->sceneMemory();
    IQBMemAPI* api = setup->memApi();
    ASSERT_EQ(api->setValue(ChSendMixBus1Level, 0, 33, 0, 0, true), S_OK);
    ScriptedMessageBoxes boxes;
    const QString path = QString::fromStdString(dir.file("live.QB318"));
    ASSERT_TRUE(scenes.saveSceneFile(nullptr, path));
    const std::vector<std::uint8_t> saved = currentScene(api);

    control("set ChSendMixBus1Level 0 90");
    ASSERT_TRUE(waitUntil([&] { return serverValue(ChSendMixBus1Level, 0) == 90; }, kSlowMs));

    ASSERT_TRUE(scenes.readSceneFile(nullptr, path, false));

    EXPECT_EQ(currentScene(api), saved);
    EXPECT_TRUE(waitUntil([&] { return deviceScene() == saved; }, kSlowMs));
    EXPECT_EQ(deviceValue("ChSendMixBus1Level", 0), 33);
    EXPECT_FALSE(scenes.isModified());
    EXPECT_TRUE(boxes.shown().empty());
}

// A scene file whose current state the server refuses is refused before anything reaches the
// device: the channel effects and every other value stay as they are.
TEST_F(SceneDeviceEndToEnd, ASceneFileTheServerWouldRefuseChangesNothingOnTheDevice)
{
    connect();
    SceneMemory& scenes = *setup->sceneMemory();
    IQBMemAPI* api = setup->memApi();
    ASSERT_EQ(api->insertEffect(0, 0, 0), S_OK);
    ASSERT_EQ(api->insertEffect(0, 2, 1), S_OK);
    ASSERT_EQ(api->setValue(FxCompDrive, 2, 9, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return deviceValue("FxCompDrive", 2) == 9; }, kSlowMs));
    ASSERT_NE(deviceValue("ChFxInsPrePatch", 0), 0);
    const std::vector<std::uint8_t> device = deviceScene();
    const std::vector<std::uint8_t> server = currentScene(api);
    ASSERT_FALSE(device.empty());
    const QString path = QString::fromStdString(dir.file("damaged.QB318"));
    {
        // Read whole, but its current state is no scene blob.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<QB318File><SceneData/><CurrentScene>1</CurrentScene><CurrentData sz=\"64\">"
            + QByteArray(64, '\x5A').toBase64() + "</CurrentData></QB318File>");
    }
    ScriptedMessageBoxes boxes;

    EXPECT_FALSE(scenes.readSceneFile(nullptr, path, false));

    // Whatever was sent before this change has reached the device when the change has.
    const int level = *deviceValue("ChSendMixBus1Level", 3);
    ASSERT_EQ(api->setValue(ChSendMixBus1Level, 3, level + 1, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChSendMixBus1Level", 3) == level + 1; }, kSlowMs));
    ASSERT_EQ(api->setValue(ChSendMixBus1Level, 3, level, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChSendMixBus1Level", 3) == level; }, kSlowMs));
    EXPECT_EQ(deviceScene(), device);
    EXPECT_EQ(currentScene(api), server);
    EXPECT_NE(deviceValue("ChFxInsPrePatch", 0), 0);
    EXPECT_EQ(deviceValue("FxCompDrive", 2), 9);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("Invalid file.\n")))
        << boxes.shown()[0].text.toStdString();
}

// A scene file whose current state was cut short (the end of the file missing, the rest
// decoding cleanly) is refused: zeros in place of the missing bytes would set the master to
// minus infinity and off.
TEST_F(SceneDeviceEndToEnd, ASceneFileWithItsCurrentStateCutLeavesTheMasterAsItWas)
{
    connect();
    SceneMemory& scenes = *setup->sceneMemory();
    IQBMemAPI* api = setup->memApi();
    ScriptedMessageBoxes boxes;
    const QString path = QString::fromStdString(dir.file("cut.QB318"));
    ASSERT_TRUE(scenes.saveSceneFile(nullptr, path));
    QByteArray bytes;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // The current state's Base64 text cut just after the header of its data chunk: every value
    // after it is missing, and the chunks' own sizes still say they are there.
    const qsizetype start = bytes.indexOf('>', bytes.indexOf("<CurrentData")) + 1;
    const qsizetype end = bytes.indexOf('<', start);
    ASSERT_GT(start, 0);
    const QByteArray blob = QByteArray::fromBase64(bytes.mid(start, end - start));
    const qsizetype data = blob.indexOf("D_CurrentScene");
    ASSERT_GT(data, 0);
    const qsizetype keep = (data + 32 + 2) / 3 * 4;
    ASSERT_LT(keep, end - start);
    bytes.remove(start + keep, end - start - keep);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    ASSERT_EQ(api->setValue(MasterMixBus1Level, 0, 100, 0, 0, true), S_OK);
    ASSERT_EQ(api->setValue(MasterMixBus1Onf, 0, 1, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Level", 0) == 100; }, kSlowMs));
    ASSERT_TRUE(waitUntil([&] { return deviceValue("MasterMixBus1Onf", 0) == 1; }, kSlowMs));
    const std::vector<std::uint8_t> device = deviceScene();
    ASSERT_FALSE(device.empty());

    EXPECT_FALSE(scenes.readSceneFile(nullptr, path, false));

    // Whatever was sent before this change has reached the device when the change has.
    ASSERT_EQ(api->setValue(ChSendMixBus1Level, 3, 41, 0, 0, true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChSendMixBus1Level", 3) == 41; }, kSlowMs));
    EXPECT_EQ(deviceValue("MasterMixBus1Level", 0), 100);
    EXPECT_EQ(deviceValue("MasterMixBus1Onf", 0), 1);
    EXPECT_EQ(serverValue(MasterMixBus1Level, 0), 100);
    EXPECT_EQ(serverValue(MasterMixBus1Onf, 0), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral(
            "Invalid file.\n%1 could not be read: the current mix it holds is damaged: its data is "
            "cut short.\nNothing was loaded, and the device keeps its mix.")
            .arg(path));
}

} // namespace
