// The memory server as its clients use it, against the simulated device: MemAPI_QB318 and the
// USB driver module registered in the test's own registry and created through
// CoCreateInstance, qb318-devsim as a separate process on the test's own socket, and a second
// client process where two servers must agree. The device's memory is read through its
// control socket, so each side checks the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "devsim/DeviceMemory.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "memapi/IQBMemAPI.h"
#include "memapi/device/testsupport/ReceiveRecorder.h"
#include "memapi/model/ParamTable.h"
#include "memapi/server/testsupport/RecordingObserver.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace {

using namespace qb::test;
using qb::devsim::ImageBytes;
namespace mem = qb::mem;

// IModelService::sendCommand types as the clients send them.

constexpr int kSlowMs = 15000; // generous: several processes share a loaded machine

// An unset variable reads as an empty string, because a std::string must not be built from a null
// pointer.
std::string fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Ends each entry with a newline, so only an empty list gives "". Comparing the joined differences
// with "" therefore prints every mismatch when a test fails.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// One server object made as a client makes it, with a recorder on its status and meters.
class ServerClient {
public:
    // The observers come off before the references are dropped, since the recorder is a member and
    // dies right after this body. The last Release must return 0, so a leaked reference to the
    // server object fails the test.
    ~ServerClient()
    {
        if (model) {
            model->removeMeterObserver(&recorder);
            model->removeStatusObserver(&recorder);
            model->Release();
        }
        if (api) {
            EXPECT_EQ(api->Release(), 0u);
        }
    }

    // On failure the reason is put in error, and api may already be set; the destructor then still
    // releases it, which is why it checks the two pointers separately.
    bool create(std::string& error)
    {
        void* object = nullptr;
        const HRESULT hr
            = CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object);
        if (FAILED(hr)) {
            error = "CoCreateInstance of the memory server failed";
            return false;
        }
        api = static_cast<IQBMemAPI*>(object);
        if (api->initialize() != S_OK
            || api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)) != S_OK) {
            error = "the memory server did not initialize";
            return false;
        }
        model->addStatusObserver(&recorder);
        model->addMeterObserver(&recorder);
        return true;
    }

    // Waits until the driver lists the device, then opens it.
    HRESULT open()
    {
        // The result of the wait is not used: after a timeout openDevice is called all the same,
        // and its HRESULT tells the caller what happened.
        waitUntil([&] { return model->isDeviceConnected() == S_OK; }, kSlowMs);
        return api->openDevice();
    }

    // The mixer application's start-up once the device is open: editor mode, its name, the
    // whole memory and the versions. The device answers in order, so once the versions are
    // in, so is the memory.
    bool startUp()
    {
        // Six letters, the newline and five characters of version make 12, and the terminating
        // zero is the 13th byte sent.
        const char name[] = "EDITOR\n1.0.1";
        static_assert(sizeof name == 13, "sent with its terminating zero");
        // The chain stops at the first refused command. The versions request must stay last,
        // because its answer is taken as the sign that the dump before it has arrived.
        return model->sendCommand(kCmdStatusCommand, nullptr, 0) == S_OK
            && model->sendCommand(kCmdText, name, sizeof name) == S_OK
            && model->sendCommand(kCmdDumpRequestAll, nullptr, 0) == S_OK
            && model->sendCommand(kCmdVersionRequest, nullptr, 0) == S_OK
            && waitUntil([&] { return sawNow("versions "); }, kSlowMs);
    }

    // Open and start-up as the application does; S_OK when both went through.
    HRESULT openAsApplication()
    {
        const HRESULT hr = open();
        return hr != S_OK ? hr : startUp() ? S_OK : E_FAIL;
    }

    // Looks once, without waiting, at the lines recorded so far; rfind from position 0 can only
    // match at the start, so it is a prefix test.
    bool sawNow(const std::string& prefix)
    {
        for (const std::string& l : recorder.lines())
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // Waits for a line equal to the whole text. Lines recorded before the call count too, so a
    // test that needs a fresh event clears the recorder first.
    bool saw(const std::string& line)
    {
        return waitUntil(
            [&] {
                const auto lines = recorder.lines();
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            kSlowMs);
    }

    int32_t value(uint16_t address, uint16_t channel, uint16_t index = 0)
    {
        int32_t v = -99999;
        api->getValue(address, channel, &v, index);
        return v;
    }

    // The meter messages received so far, in order.
    std::vector<std::vector<int>> meters()
    {
        // The 7 characters of "meters " are cut off and the rest is split at commas, so "meters
        // 5,0,12" becomes {5, 0, 12}.
        std::vector<std::vector<int>> all;
        for (const std::string& line : recorder.lines()) {
            if (line.rfind("meters ", 0) != 0)
                continue;
            std::vector<int> values;
            std::istringstream in(line.substr(7));
            for (std::string v; std::getline(in, v, ',');)
                values.push_back(std::stoi(v));
            all.push_back(std::move(values));
        }
        return all;
    }

    // Both pointers are counted references, api from CoCreateInstance and model from
    // QueryInterface, and the destructor gives each back once.
    IQBMemAPI* api = nullptr;
    IModelService* model = nullptr;
    // The server is given this member's address, so a ServerClient must stay where it is once
    // create has run.
    qb::test::ReceiveRecorder recorder;
};

// Every element where the server's image and the device's memory differ, by name.
std::vector<std::string> differences(ServerClient& server, const ImageBytes& device)
{
    // The raw bytes are loaded into the simulator's own memory class, so both sides are compared
    // as values by address, channel and index, not as bytes.
    qb::devsim::DeviceMemory memory;
    // An image that cannot be loaded gives one entry instead of an empty list, since an empty list
    // means agreement.
    if (!memory.load(device))
        return { "the device's memory holds no valid effect layout" };
    std::vector<std::string> out;
    for (const mem::ParamDescriptor& d : mem::paramTable())
        for (uint16_t c = 0; c < mem::instanceCount(d); ++c)
            for (uint16_t i = 0; i < mem::elementCount(d); ++i) {
                const int32_t mine = server.value(d.address, c, i);
                const int32_t theirs = memory.read(d.address, c, i).value_or(-99999);
                if (mine != theirs)
                    out.push_back(std::string(d.name) + "[" + std::to_string(c) + "][" + std::to_string(i)
                        + "] server " + std::to_string(mine) + " device " + std::to_string(theirs));
            }
    return out;
}

// Registers the server modules, then lets a test start the simulated device and create servers
// against it. Tear-down goes the other way, servers before device, and checks that no thread or
// child process is left behind.
class MemServerEndToEnd : public DriverModuleTest {
protected:
    MemServerEndToEnd()
        : DriverModuleTest("e2e")
    {
    }
    void SetUp() override
    {
        // A fatal failure inside a called function only ends that function; the wrapper makes
        // SetUp stop as well instead of going on half prepared.
        ASSERT_NO_FATAL_FAILURE(DriverModuleTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(registerMemoryServer());
        // A sanitizer's runtime may start a thread of its own with the first thread.
        std::thread([] {}).join();
        // Counted before any server exists, so TearDown can tell the servers' threads from those
        // that were already running.
        baseThreads = threadCount();
    }

    void TearDown() override
    {
        // Servers are released while the device still runs, and before the thread count is
        // checked, since their threads have to end for it to fall back.
        servers.clear();
        // The servers' threads have all ended, not only been told to.
        EXPECT_TRUE(waitUntil([&] { return threadCount() <= baseThreads; }, kSlowMs))
            << threadCount() << " threads, " << baseThreads << " before";
        if (device) {
            std::string error;
            EXPECT_TRUE(device->stop(error)) << error;
            device.reset();
        }
        // Every process a test started has been waited for.
        errno = 0;
        // With no child left, waitpid returns -1 and sets ECHILD; 0 would mean a child still
        // running and a positive number one that had ended unreaped. errno is cleared first so
        // that an older value cannot satisfy the next check.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    void startDevice(std::vector<std::string> args = {})
    {
        device = std::make_unique<DevsimProcess>(socketPath, std::move(args));
        std::string error;
        ASSERT_TRUE(device->start(error)) << error;
    }

    // A failed exchange is recorded as a test failure and gives an empty list, so the caller
    // carries on with no lines.
    std::vector<std::string> control(const std::string& line)
    {
        std::string error;
        auto reply = device->control(line, error);
        EXPECT_TRUE(reply.has_value()) << line << ": " << error;
        return reply.value_or(std::vector<std::string> {});
    }

    // Reads the device's side, as ServerClient::value reads the server's. An empty optional is not
    // equal to any number, so comparing it with an expected value fails when the parameter could
    // not be read.
    std::optional<int32_t> deviceValue(const std::string& param, int channel, int index = 0)
    {
        return device->value(param, channel, index);
    }

    // Fetches the whole memory as hex text over the control socket, joins the reply's lines and
    // parses them back to bytes.
    ImageBytes deviceMemory()
    {
        std::string error;
        const auto image = qb::devsim::parseHexImage(joined(control("dump hex")), error);
        EXPECT_TRUE(image.has_value()) << error;
        return image.value_or(ImageBytes {});
    }

    // Waits until the server's image equals the device's whole memory; the remaining
    // differences (none on success).
    std::vector<std::string> agreement(ServerClient& server)
    {
        // Lives outside the wait so that after a timeout it still holds the mismatches of the last
        // round. Each round takes a new dump, because messages may still be on their way to either
        // side.
        std::vector<std::string> diff;
        waitUntil(
            [&] {
                diff = differences(server, deviceMemory());
                return diff.empty();
            },
            kSlowMs);
        return diff;
    }

    // A new server object, created through COM, that the fixture releases before the device stops.
    ServerClient& server()
    {
        // Held through a unique_ptr so that the object keeps its address when the vector grows;
        // the returned reference and the registered recorder depend on that.
        auto& s = *servers.emplace_back(std::make_unique<ServerClient>());
        std::string error;
        EXPECT_TRUE(s.create(error)) << error;
        return s;
    }

    std::unique_ptr<DevsimProcess> device;
    std::vector<std::unique_ptr<ServerClient>> servers;
    int baseThreads = 0;
};

// One dump, taken before start-up, serves both comparisons: first it must differ from the server's
// image, which shows that opening alone does not fetch the memory, then it must equal it.
TEST_F(MemServerEndToEnd, StartUpSequenceBringsTheWholeMemoryTheVersionsAndMeters)
{
    startDevice({ "--image", fromEnv("QB318_DEVSIM_TESTDATA") + "/demo-image.hex", "--versions",
        "2.01,3.10,1.07", "--meter-interval", "20" });
    ServerClient& s = server();
    ASSERT_EQ(s.open(), S_OK);
    // From here on this name hides the fixture's process object of the same name; control and
    // deviceMemory still use the member.
    const ImageBytes device = deviceMemory();
    ASSERT_FALSE(differences(s, device).empty()) << "the demo memory is not the defaults";

    ASSERT_TRUE(s.startUp());
    EXPECT_TRUE(s.saw("versions 2.01|3.10|1.07 size 24")) << joined(s.recorder.lines());
    EXPECT_EQ(joined(differences(s, device)), "");

    ASSERT_EQ(s.model->startMeters(), S_OK);
    // Several messages are collected so that the first and the last lie far enough apart to show
    // the levels moving.
    ASSERT_TRUE(waitUntil([&] { return s.meters().size() >= 10; }, kSlowMs));
    const auto meters = s.meters();
    for (const auto& values : meters) {
        ASSERT_GE(values.size(), 39u);
        for (int v : values)
            ASSERT_TRUE(v >= 0 && v < 8192) << v;
    }
    EXPECT_NE(meters.front(), meters.back()) << "levels move";
    ASSERT_EQ(s.model->stopMeters(), S_OK);
    // The device handles the stop in its own process, so its info line is polled until it reports
    // the meters off.
    EXPECT_TRUE(
        waitUntil([&] { return control("info").at(0).find("meters 0") != std::string::npos; }, kSlowMs));
}

// Every way a client writes through IQBMemAPI leaves the device's memory equal to the
// server's image: the device runs the same rules and effect bookkeeping.
struct WriteCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // A plain function pointer: the lambdas in the table cannot capture anything and work only
    // through the api they are given.
    void (*write)(IQBMemAPI* api);
};

// Each entry must change the memory of a freshly started device, because the test waits for a
// difference. Return values are dropped; a write without any effect shows up as that wait running
// out.
const WriteCase kWriteCases[] = {
    { "SetValue", [](IQBMemAPI* api) { api->setValue(mem::ChSendMixBus1Level, 1, 50, 0, 0, true); } },
    { "SetValueNoIndex", [](IQBMemAPI* api) { api->setValueNoIndex(mem::ChPhaseOnf, 3, 1, true); } },
    { "SetValueAllChannels",
        [](IQBMemAPI* api) { api->setValueAllChannels(mem::ChSendMixBus1Level, 30, true); } },
    { "SetValueList",
        [](IQBMemAPI* api) {
            // The call below gets only a pointer, so the count passed with it must match the
            // entries here.
            const ParamValueEntry entries[] = { { mem::ChSendMixBus1Level, 0, 20, 0, 0 },
                { mem::ChSendMixBus1Level, 3, 120, 0, 0 }, { mem::ChPairOnf, 2, 1, 0, 0 } };
            api->setValueList(entries, 3);
        } },
    { "SetValueImmediate",
        [](IQBMemAPI* api) { api->setValueImmediate(mem::ChSendMixBus1Level, 2, 64, 0, 0); } },
    { "InsertEffects",
        [](IQBMemAPI* api) {
            // The arguments are kind, channel and point: kind 0 goes to channel 2 at point 1, then
            // kind 1 to channel 0 at point 0.
            api->insertEffect(0, 2, 1);
            api->insertEffect(1, 0, 0);
        } },
    { "InsertAndRemoveEffect",
        [](IQBMemAPI* api) {
            // Two effects of the same kind are inserted and the first is taken out again, so the
            // bookkeeping is compared with one still in place.
            api->insertEffect(0, 1, 0);
            api->insertEffect(0, 3, 1);
            api->removeEffect(0, 1);
        } },
    { "MorphingTable",
        [](IQBMemAPI* api) {
            // This table is passed without a count; the kMorphTableEnd record marks where it stops
            // and has to come last.
            const MorphTableRecord records[] = { { mem::MorphCompAttack, 1, 40, 0, 0 },
                { mem::MorphEqMidGain, 2, -30, 0, 0 }, { kMorphTableEnd, 0, 0, 0, 0 } };
            api->setMorphingTable(records);
        } },
};

class WriteReachesTheDevice : public MemServerEndToEnd, public ::testing::WithParamInterface<WriteCase> { };

TEST_P(WriteReachesTheDevice, AndBothMemoriesAgree)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    // Taken after the complete start-up, so nothing the start-up sends can pass for the change
    // made by the write.
    const ImageBytes before = deviceMemory();
    GetParam().write(s.api);
    // Two untouched memories agree as well, so the device must first be seen to change; otherwise
    // a write that neither side took would pass.
    ASSERT_TRUE(waitUntil([&] { return deviceMemory() != before; }, kSlowMs))
        << "the device's memory did not change";
    // A case with several writes may have delivered only the first by now; agreement keeps polling
    // until the rest have landed.
    EXPECT_EQ(joined(agreement(s)), "");
}

// The lambda supplies the name suffix, giving tests such as
// Writes/WriteReachesTheDevice.AndBothMemoriesAgree/SetValue.
INSTANTIATE_TEST_SUITE_P(Writes, WriteReachesTheDevice, ::testing::ValuesIn(kWriteCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemServerEndToEnd, ChangesMadeOnTheDeviceReachTheImageAndTheObservers)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    // Declared before the observer that writes into it, so it is destroyed after it.
    qb::test::Journal journal;
    qb::test::RecordingObserver observer("level", journal);
    // Registered only after start-up, so values arriving with the dump are not among the calls
    // counted below.
    ASSERT_EQ(s.api->addObserver(mem::ChSendMixBus1Level, 2, &observer), S_OK);
    control("set ChSendMixBus1Level 2 77");
    ASSERT_TRUE(waitUntil([&] { return s.value(mem::ChSendMixBus1Level, 2) == 77; }, kSlowMs));
    const auto calls = journal.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 77);
    // The observer is a local and the server lives until TearDown, so it has to be taken off
    // before the test body ends.
    EXPECT_EQ(s.api->removeObserver(mem::ChSendMixBus1Level, 2, &observer), S_OK);
    // One element of an array parameter.
    control("set MorphSystemId 1 50 2");
    // The control line puts the value before the index: channel 1, value 50, element 2.
    EXPECT_TRUE(waitUntil([&] { return s.value(mem::MorphSystemId, 1, 2) == 50; }, kSlowMs));
    EXPECT_EQ(joined(agreement(s)), "");
}

TEST_F(MemServerEndToEnd, TheDemoClientShowsTheDevice)
{
    startDevice(
        { "--image", fromEnv("QB318_DEVSIM_TESTDATA") + "/demo-image.hex", "--meter-interval", "10" });
    ChildProcess demo;
    std::string error, line;
    ASSERT_TRUE(demo.start(fromEnv("QB318_MEMAPI_DEMO"), { "--meters", "3" }, {}, error)) << error;
    std::vector<std::string> lines;
    // The output is read to its end before the exit is awaited, so the child cannot get stuck
    // writing to a full pipe.
    while (demo.readLine(line, kSlowMs))
        lines.push_back(line);
    const int status = demo.waitExit(kSlowMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << joined(lines);
    // Counts the lines that start with the prefix, so the checks also notice a line printed twice;
    // the 3 expected meter lines match the --meters 3 given to the demo.
    const auto has = [&](const std::string& prefix) {
        return std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(has("firmware: boot V1.00, main V1.10, sub V1.02"), 1) << joined(lines);
    EXPECT_EQ(has("sample rate: 48000 Hz"), 1) << joined(lines);
    // The space after 90 belongs to the match and keeps a longer number such as 900 from passing.
    EXPECT_EQ(has("ChSendMixBus1Level[2]  = 90 "), 1) << "the device's memory, not the defaults\n"
                                                      << joined(lines);
    EXPECT_EQ(has("meters (40 values)"), 3) << joined(lines);
}

TEST_F(MemServerEndToEnd, AParameterRequestBringsTheDevicesValueBack)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    // With send false only the server's image changes, so the two sides differ until the requests
    // below fetch the device's values.
    ASSERT_EQ(s.api->setValue(mem::ChSendMixBus1Level, 2, 5, 0, 0, false), S_OK);
    ASSERT_EQ(s.api->setValue(mem::MorphSystemId, 3, 70, 1, 0, false), S_OK);
    const int32_t level = deviceValue("ChSendMixBus1Level", 2).value_or(-1);
    const int32_t element = deviceValue("MorphSystemId", 3, 1).value_or(-1);
    // If the device already held 5 or 70, the waits below would succeed without any answer from
    // it.
    ASSERT_NE(level, 5);
    ASSERT_NE(element, 70);

    const ParamCommandData plain { mem::ChSendMixBus1Level, 2, 0, 0 };
    const ParamCommandData array { mem::MorphSystemId, 3, 0, 0 };
    ASSERT_EQ(s.model->sendCommand(kCmdParamRequest, &plain, sizeof plain), S_OK);
    ASSERT_EQ(s.model->sendCommand(kCmdParamRequest, &array, sizeof array), S_OK);
    EXPECT_TRUE(waitUntil([&] { return s.value(mem::ChSendMixBus1Level, 2) == level; }, kSlowMs));
    EXPECT_TRUE(waitUntil([&] { return s.value(mem::MorphSystemId, 3, 1) == element; }, kSlowMs));
    EXPECT_EQ(joined(agreement(s)), "");
}

TEST_F(MemServerEndToEnd, TwoServersInTwoProcessesSeeEachOthersChanges)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    ChildProcess other;
    std::string error, line;
    ASSERT_TRUE(other.start(fromEnv("QB318_E2E_CLIENT"), {}, {}, error)) << error;
    ASSERT_TRUE(other.waitForLine("ready", line, kSlowMs)) << line;
    // The client takes plain numbers: 10 is the address of ChSendMixBus1Level, 2 the channel.
    ASSERT_TRUE(other.writeLine("watch 10 2"));
    // The answer is awaited before the first write, since a change made before the observer is
    // registered would not be reported.
    ASSERT_TRUE(other.waitForLine("ok", line, kSlowMs)) << line;

    ASSERT_EQ(s.api->setValueAllChannels(mem::ChSendMixBus1Level, 30, true), S_OK);
    EXPECT_TRUE(other.waitForLine("changed 10 2 30", line, kSlowMs)) << line;
    ASSERT_EQ(s.api->setValue(mem::ChSendMixBus1Level, 2, 55, 0, 0, true), S_OK);
    EXPECT_TRUE(other.waitForLine("changed 10 2 55", line, kSlowMs)) << line;

    qb::test::Journal journal;
    qb::test::RecordingObserver observer("mine", journal);
    // Added after this server's own writes and on another channel than the one watched over there,
    // so the single call expected below comes from the other process's 66.
    ASSERT_EQ(s.api->addObserver(mem::ChSendMixBus1Level, 1, &observer), S_OK);
    ASSERT_TRUE(other.writeLine("set 10 1 66"));
    ASSERT_TRUE(other.waitForLine("ok", line, kSlowMs)) << line;
    ASSERT_TRUE(waitUntil([&] { return s.value(mem::ChSendMixBus1Level, 1) == 66; }, kSlowMs));
    const auto calls = journal.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 66);
    EXPECT_EQ(s.api->removeObserver(mem::ChSendMixBus1Level, 1, &observer), S_OK);

    // An effect inserted by the other process: this server learns what the device stored.
    ASSERT_TRUE(other.writeLine("insert 0 1 1"));
    ASSERT_TRUE(other.waitForLine("ok", line, kSlowMs)) << line;
    // Until the insert reaches the device, this server and the device still agree on the old
    // state; waiting for the device first makes the comparison count.
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChFxInsPostPatch", 1) == 1; }, kSlowMs));
    EXPECT_EQ(joined(agreement(s)), "");

    ASSERT_TRUE(other.writeLine("get 10 2"));
    EXPECT_TRUE(other.waitForLine("value", line, kSlowMs));
    EXPECT_EQ(line, "value 55");
    // TearDown accepts no remaining child, so the client is told to quit and waited for here.
    ASSERT_TRUE(other.writeLine("quit"));
    const int status = other.waitExit(kSlowMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Ways the device leaves while the server has it open, and comes back.
class DeviceLeavesWhileOpen;
// Pointers to members let a case act on the running fixture. The class is only declared above
// because it needs this struct, complete, as its parameter type.
struct Departure {
    const char* name;
    void (DeviceLeavesWhileOpen::*leave)();
    void (DeviceLeavesWhileOpen::*comeBack)();
};

class DeviceLeavesWhileOpen : public MemServerEndToEnd, public ::testing::WithParamInterface<Departure> {
public:
    // These are public because the table outside the class takes their addresses. Here the
    // simulator process keeps running, so it can still take the replug command.
    void unplug() { control("unplug"); }
    void replug() { control("replug"); }
    // A crashed simulator, and a new one that takes over its socket.
    void crash() { device->kill(); }
    void restart()
    {
        // The old process object must go first: startDevice alone would construct the new one on
        // the same socket path before the assignment destroyed the old.
        device.reset();
        startDevice();
    }
};

const Departure kDepartures[] = {
    { "Unplugged", &DeviceLeavesWhileOpen::unplug, &DeviceLeavesWhileOpen::replug },
    { "Crashed", &DeviceLeavesWhileOpen::crash, &DeviceLeavesWhileOpen::restart },
};

TEST_P(DeviceLeavesWhileOpen, AbsenceAndPresenceAreReportedAndOpenWorksAgain)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    // Drops the lines from start-up, so the status lines awaited below can only come from this
    // departure and return.
    s.recorder.clear();

    (this->*GetParam().leave)();
    // The second number is the presence: 0 once the device has gone, 1 when it is back.
    ASSERT_TRUE(s.saw("status 2 0")) << joined(s.recorder.lines());
    EXPECT_EQ(s.model->isDeviceConnected(), S_FALSE);
    EXPECT_EQ(s.api->isDeviceOpen(), S_OK) << "the client closes it itself";
    EXPECT_EQ(s.api->setValue(mem::ChSendMixBus1Level, 0, 12, 0, 0, true), S_OK)
        << "the image takes it all the same";

    (this->*GetParam().comeBack)();
    ASSERT_TRUE(s.saw("status 2 1")) << joined(s.recorder.lines());
    // There is no closeDevice before this, so opening has to work on a server that still counted
    // as open while the device was away.
    ASSERT_EQ(s.api->openDevice(), S_OK);
    // A different value from the 12 written during the absence, so the wait below cannot be met by
    // that earlier write.
    ASSERT_EQ(s.api->setValue(mem::ChSendMixBus1Level, 0, 42, 0, 0, true), S_OK);
    EXPECT_TRUE(waitUntil([&] { return deviceValue("ChSendMixBus1Level", 0) == 42; }, kSlowMs));
}

INSTANTIATE_TEST_SUITE_P(Departures, DeviceLeavesWhileOpen, ::testing::ValuesIn(kDepartures),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemServerEndToEnd, SampleRateChangesReachTheStatusObserversAndTheImage)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    ASSERT_EQ(s.api->insertEffect(0, 0, 0), S_OK);
    // Kind 0 at point 0 shows up as ChFxInsPrePatch. The effect must be on the device before the
    // rates change, or the drop at 192 kHz would have nothing to remove.
    ASSERT_TRUE(waitUntil([&] { return deviceValue("ChFxInsPrePatch", 0) == 1; }, kSlowMs));

    control("rate 96000");
    ASSERT_TRUE(s.saw("status 3 96000")) << joined(s.recorder.lines());
    int32_t rate = 0;
    ASSERT_EQ(s.model->getSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 96000);
    EXPECT_EQ(joined(agreement(s)), "");

    // At 192 kHz the device drops its effects; the server's image follows.
    control("rate 192000");
    ASSERT_TRUE(s.saw("status 3 192000")) << joined(s.recorder.lines());
    EXPECT_EQ(joined(agreement(s)), "");
    control("rate 44100");
    ASSERT_TRUE(s.saw("status 3 44100")) << joined(s.recorder.lines());
    EXPECT_EQ(joined(agreement(s)), "");
}

TEST_F(MemServerEndToEnd, AStoredSceneComesBackWithADump)
{
    startDevice();
    ServerClient& s = server();
    ASSERT_EQ(s.openAsApplication(), S_OK);
    control("status 5");
    ASSERT_TRUE(s.saw("status 0 5")) << "an injected status word";
    // The recorder is cleared after this because the same line is expected again as the answer to
    // the request.
    s.recorder.clear();
    ASSERT_EQ(s.model->sendCommand(kCmdStatusRequest, nullptr, 0), S_OK);
    ASSERT_TRUE(s.saw("status 0 5")) << "the device answers a status request with its word";

    // This and the next write stay in the server's image; they reach the device only as part of
    // the scene stored below.
    ASSERT_EQ(s.api->setValue(mem::ChSendMixBus1Level, 3, 11, 0, 0, false), S_OK);
    ASSERT_EQ(s.api->setValue(mem::ChPhaseOnf, 1, 1, 0, 0, false), S_OK);
    ASSERT_EQ(s.api->insertEffect(1, 2, 1), S_OK);
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(s.api->getCurrentScene(&blob, &size, false), S_OK);
    // Copied so that the buffer, which the caller must free with CoTaskMemFree, can go at once
    // while the bytes serve for the store and the last comparison.
    const std::vector<uint8_t> scene(blob, blob + size);
    CoTaskMemFree(blob);

    s.recorder.clear();
    ASSERT_EQ(s.api->setCurrentScene(scene.data(), uint32_t(scene.size()), 1), S_OK);
    EXPECT_TRUE(s.saw("status 0 5")) << "the store is acknowledged";
    // Read without polling, because the acknowledgement awaited above comes after the device has
    // stored the scene.
    EXPECT_EQ(deviceValue("ChSendMixBus1Level", 3), 11);
    EXPECT_EQ(deviceValue("ChPhaseOnf", 1), 1);
    EXPECT_EQ(joined(agreement(s)), "");

    // Again only the image changes, so the device keeps 11 and 1 and the requested dump has
    // something to restore.
    ASSERT_EQ(s.api->setValue(mem::ChSendMixBus1Level, 3, 90, 0, 0, false), S_OK);
    ASSERT_EQ(s.api->setValue(mem::ChPhaseOnf, 1, 0, 0, 0, false), S_OK);
    ASSERT_EQ(s.model->sendCommand(kCmdDumpRequestScene, nullptr, 0), S_OK);
    ASSERT_TRUE(waitUntil([&] { return s.value(mem::ChSendMixBus1Level, 3) == 11; }, kSlowMs));
    EXPECT_EQ(s.value(mem::ChPhaseOnf, 1), 1);
    ASSERT_EQ(s.api->getCurrentScene(&blob, &size, false), S_OK);
    // Compares every byte, so the round trip is checked for the whole scene and not just for the
    // two parameters read by name.
    EXPECT_EQ(std::vector<uint8_t>(blob, blob + size), scene);
    CoTaskMemFree(blob);
}

} // namespace
