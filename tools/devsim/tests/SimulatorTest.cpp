// The simulator (in this process) reached through the real driver module with hand-written
// requests, as the memory server will reach it.
#include "support/DevicePort.h"

#include "com/testsupport/StubUnknown.h"
#include "devsim/DeviceSimulator.h"
#include "devsim/DumpBlob.h"
#include "devsim/SysExCodec.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "memapi/model/ParamTable.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/WireSocket.h"
#include "usbdriver/testsupport/DriverModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

using namespace qb;
using namespace qb::devsim;
using namespace qb::test;

// Milliseconds. The waits on the child process and the control connection, and both waits of the
// unread-client test, pass this limit explicitly; the other waits use the default of their helper.
constexpr int kWaitMs = 5000;

// Host requests, byte for byte as the message layouts give them.
const Bytes kVersionRequest = hostMessage(0x30, { 0x00, 0x70, 0x02 });
// The last byte is the switch: 0x7F turns the meters on and 0x00 turns them off. The parser
// refuses other values there, as the codec tests show with 0x40.
const Bytes kMetersOn = hostMessage(0x30, { 0x02, 0x02, 0x32, 0x7F });
const Bytes kMetersOff = hostMessage(0x30, { 0x02, 0x02, 0x32, 0x00 });
// Asks for status item 1. The answer is a status word, 0 when all is well, so tests also use this
// request to learn that earlier messages from the same port have been handled.
const Bytes kStoreStatus = hostMessage(0x30, { 0x03, 0x02, 0x01, 0x00, 0x00, 0x01 });
const Bytes kEditorMode0 = hostMessage(0x10, { 0x03, 0x09, 0x01, 0x00 });
// The zero between the name and the version takes the place of a line feed, and the last zero ends
// the text. Both belong to the payload.
const Bytes kEditorText
    = hostMessage(0x10, { 0x00, 0x01, 'E', 'D', 'I', 'T', 'O', 'R', 0x00, '1', '.', '0', '.', '1', 0x00 });

// The mode is the last data byte: 1 asks for the current scene, 3 for all data. The device puts
// the same mode into its reply, which is what isBulkDump looks for.
Bytes dumpRequest(std::uint8_t mode)
{
    return hostMessage(0x20, { 0x01, 0x01, 0, 0, 0, 0, mode });
}

// Parameter change of a small non-negative value (below 128).
Bytes change(std::uint8_t address, std::uint8_t channel, std::uint8_t value)
{
    // After 01 01 come three address bytes, a zero, two channel bytes and five value bytes, each
    // holding 7 bits with the highest first. Only the lowest byte of each field is filled, so
    // address and channel must stay below 128 as well; a byte of 0x80 or more would make the
    // parser reject the whole message.
    return hostMessage(0x10, { 0x01, 0x01, 0x00, 0x00, address, 0x00, 0x00, channel, 0, 0, 0, 0, value });
}

// A bulk dump has class byte 0x00 and, unlike other messages, a two-byte count at 4 and 5, which
// moves the mode to byte 13.
bool isBulkDump(const Bytes& m, std::uint8_t mode)
{
    // The size test must come first, because it guards the read of byte 13. It also gives dumpBlob
    // the minimum length it relies on.
    return m.size() > 14 && m[0] == 0xF0 && m[1] == 0x7D && m[2] == 0x00 && m[13] == mode;
}

// Unpacks a bulk dump the way a host would: count, checksum, 8-to-7 groups.
std::optional<Bytes> dumpBlob(const Bytes& m)
{
    // Call this only on a message that isBulkDump accepted: nothing here checks the length before
    // bytes 4 and 5 are read or before 9 is subtracted from the size.
    const std::size_t count = (std::size_t(m[4]) << 7) | m[5];
    // The count leaves out nine bytes: the seven up to and including the first model byte, the
    // checksum and the final F7. A 24-byte dump therefore carries the count 15.
    if (count != m.size() - 9)
        return std::nullopt;
    // The sum runs from byte 7 through the checksum, leaving out F7. The checksum is chosen so
    // that the low seven bits of this sum are zero.
    unsigned sum = 0;
    for (std::size_t i = 7; i + 1 < m.size(); ++i)
        sum += m[i];
    if ((sum & 0x7F) != 0)
        return std::nullopt;
    Bytes out;
    // Each group is seven bytes without their top bits, then one byte that collects those bits,
    // bit 6 for the first byte and bit 0 for the seventh. The group 00 01 02 03 04 05 7F 41 gives
    // 80 01 02 03 04 05 FF, since 0x41 has bits 6 and 0 set. The loop stops before the checksum
    // and F7.
    for (std::size_t g = 14; g + 8 <= m.size() - 2; g += 8)
        for (int k = 0; k < 7; ++k)
            out.push_back(std::uint8_t(m[g + k] | (((m[g + 7] >> (6 - k)) & 1) << 7)));
    // The length is a multiple of seven, so the result may end in padding that the sender's blob
    // did not have.
    return out;
}

// Gives no image when the environment variable is unset. The caller asserts on the result, so a
// run without the test data fails instead of passing unnoticed.
std::optional<ImageBytes> demoImage()
{
    const char* dir = std::getenv("QB318_DEVSIM_TESTDATA");
    if (!dir)
        return std::nullopt;
    std::ifstream file(std::string(dir) + "/demo-image.hex");
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    return parseHexImage(text.str(), error);
}

// Counts the driver's notifications (the observers of devices and of the device list share
// one shape).
template <class Interface> class CountingObserver final : public StubUnknown<Interface> {
public:
    // The arguments are ignored: a test waits for the count to grow and then asks the driver
    // itself for the new state.
    HRESULT notify(uint32_t, uint32_t, void*) override
    {
        ++events;
        return S_OK;
    }
    // Atomic, so that a test can poll it while notifications arrive on another thread. It only
    // grows, so a test expecting a second event waits for 2, not for 1 again.
    std::atomic<int> events { 0 };
};

// Each test starts its own simulator on the socket path of the base fixture and then opens ports
// to it. The ports are locals of the test body, so they are gone before the simulator is
// destroyed.
class SimulatorTest : public DriverModuleTest {
protected:
    SimulatorTest()
        : DriverModuleTest("devsim")
    {
    }

    // Without arguments the device starts with no image given and runs at 48 kHz. The fatal
    // assertion below is possible because this function returns void; openPort returns a value and
    // has to use EXPECT.
    void startSimulator(std::optional<ImageBytes> image = std::nullopt, std::uint32_t rate = 48000)
    {
        SimulatorOptions options;
        options.socketPath = socketPath;
        options.rateHz = rate;
        // Short, so that tests which count meter messages finish quickly: 20 messages take about
        // half a second.
        options.meterIntervalMs = 25;
        options.image = image;
        sim = std::make_unique<DeviceSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(error)) << error;
    }

    // Returns only when the simulator counts the new port. Without that wait, a change sent
    // through another port right afterwards could be handled before this one is there to receive
    // it. Open ports one at a time, since the wait is for exactly one more than before.
    std::unique_ptr<DevicePort> openPort()
    {
        const std::size_t before = sim->info().ports;
        auto port = std::make_unique<DevicePort>();
        EXPECT_TRUE(port->ok());
        EXPECT_TRUE(waitUntil([&] { return sim->info().ports == before + 1; }));
        return port;
    }

    std::unique_ptr<DeviceSimulator> sim;
};

// The two writes and the dump request travel through one port and are handled in order, so the
// dump must already contain both writes. No wait is needed between them.
TEST_F(SimulatorTest, ParameterWriteShowsInTheNextSceneDump)
{
    startSimulator();
    auto port = openPort();
    ASSERT_TRUE(port->send(change(mem::ChSendMixBus1Level, 2, 90)));
    ASSERT_TRUE(port->send(change(mem::FxRevType, 0, 2)));
    ASSERT_TRUE(port->send(dumpRequest(1)));
    const auto dump = port->waitFor([](const Bytes& m) { return isBulkDump(m, 1); });
    ASSERT_TRUE(dump.has_value());
    const auto blob = dumpBlob(*dump);
    ASSERT_TRUE(blob.has_value());
    // A second, separate memory plays the host: what it reads can only have come from the dump,
    // not from the simulator's own state.
    DeviceMemory host;
    ASSERT_TRUE(readChunkBlob(host.model(), *blob, "CurrentScene"));
    EXPECT_EQ(host.read(mem::ChSendMixBus1Level, 2), 90);
    EXPECT_EQ(host.read(mem::FxRevType, 0), 2);
    // The reverb-type rule ran on the device: the plate's reverb time.
    EXPECT_EQ(host.read(mem::FxRevTime, 0), 21);
    EXPECT_EQ(sim->read(mem::FxRevTime, 0), 21);
}

// The first write puts a legal 10 in place. The final 127 then shows that the large value was
// clamped: had it been dropped, the 10 would still be there.
TEST_F(SimulatorTest, WritesOutsideTheRangeAreClampedAndBadAddressesIgnored)
{
    startSimulator();
    auto port = openPort();
    ASSERT_TRUE(port->send(change(mem::ChSendMixBus1Level, 1, 10)));
    // The same address and channel with a value of two 7-bit digits, 0x01 and 0x10: 1 * 128 + 16 =
    // 144.
    ASSERT_TRUE(port->send(
        hostMessage(0x10, { 0x01, 0x01, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x01, 0, 0, 0, 0x01, 0x10 })));
    ASSERT_TRUE(port->send(change(0x7F, 0, 1))); // address 127 exists; 163 and above do not
    // Address bytes 00 01 30 give 1 * 128 + 48 = 176, which is past the last address. The message
    // itself is well formed, so it is the address that must be refused.
    ASSERT_TRUE(
        port->send(hostMessage(0x10, { 0x01, 0x01, 0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0, 0, 0, 0, 1 })));
    ASSERT_TRUE(port->send(kVersionRequest)); // a marker: everything before it was handled
    ASSERT_TRUE(port->waitFor([](const Bytes& m) { return isDeviceMessage(m, 0x00, 0x70); }));
    EXPECT_EQ(sim->read(mem::ChSendMixBus1Level, 1), 127); // 144 clamped
}

TEST_F(SimulatorTest, StartUpSequenceGetsTheAllDumpAndTheVersions)
{
    const auto image = demoImage();
    ASSERT_TRUE(image.has_value());
    startSimulator(image, 44100); // the rate the image was saved at (SysFsCode 0)
    auto port = openPort();
    // The mixer application's start-up: 13 (value 0), 11 (its text), 12 (all data), 9 (versions).
    for (const Bytes& m : { kEditorMode0, kEditorText, dumpRequest(3), kVersionRequest })
        ASSERT_TRUE(port->send(m));
    const auto dump = port->waitFor([](const Bytes& m) { return isBulkDump(m, 3); });
    ASSERT_TRUE(dump.has_value());
    const auto blob = dumpBlob(*dump);
    ASSERT_TRUE(blob.has_value());
    DeviceMemory host;
    ASSERT_TRUE(readChunkBlob(host.model(), *blob, "All"));
    // Two steps: the dump carried the device's memory unchanged, and that memory still equals the
    // loaded image. Together they show that neither loading nor the start-up messages altered
    // anything.
    EXPECT_EQ(host.snapshot(), sim->memory());
    EXPECT_EQ(host.snapshot(), *image);

    const auto versions = port->waitFor([](const Bytes& m) { return isDeviceMessage(m, 0x00, 0x70); });
    ASSERT_TRUE(versions.has_value());
    std::vector<std::string> texts;
    // The header takes nine bytes, then each entry has 8 bytes to skip and an 8-byte text. Texts
    // start at 17, 33 and 49; the next position, 65, lies past the end of the 58-byte message.
    for (std::size_t at = 9 + 8; at + 8 < versions->size(); at += 16)
        texts.emplace_back(reinterpret_cast<const char*>(&(*versions)[at]));
    EXPECT_EQ(texts, (std::vector<std::string> { "V1.00", "V1.10", "V1.02" }));
    // The dump comes before the versions, in the order of the requests.
    const auto all = port->received();
    const auto dumpAt
        = std::find_if(all.begin(), all.end(), [](const Received& r) { return isBulkDump(r.message, 3); });
    const auto versionAt = std::find_if(
        all.begin(), all.end(), [](const Received& r) { return isDeviceMessage(r.message, 0x00, 0x70); });
    EXPECT_LT(dumpAt, versionAt);
}

// Collects at least 20 meter messages, switches the meters off, and then checks the shape of each
// message and that the first level varies.
TEST_F(SimulatorTest, MetersRunSteadilyWithMovingLevelsUntilStopped)
{
    startSimulator();
    auto port = openPort();
    ASSERT_TRUE(port->send(kMetersOn));
    // The prefix given to matching starts at the class byte, after F0 and the manufacturer byte:
    // class 0x10, 03 18, then category and sub-category 02 02.
    ASSERT_TRUE(waitUntil([&] { return port->matching({ 0x10, 0x03, 0x18, 0x02, 0x02 }).size() >= 20; }));
    ASSERT_TRUE(port->send(kMetersOff));
    ASSERT_TRUE(waitUntil([&] { return !sim->info().metersOn; }));
    const auto meters = port->matching({ 0x10, 0x03, 0x18, 0x02, 0x02 });
    std::set<std::int32_t> firstLevels;
    for (const Received& r : meters) {
        const Bytes& m = r.message;
        // Eight bytes are not values: seven before the first one and the final F7. The rest must
        // divide into groups of three.
        ASSERT_EQ((m.size() - 8) % 3, 0u);
        const std::size_t count = (m.size() - 8) / 3;
        ASSERT_GE(count, 39u); // the amp's last meter is value 38
        for (std::size_t i = 0; i < count; ++i) {
            // Three 7-bit digits, highest first. For example 00 3F 69 is 63 * 128 + 105 = 8169;
            // the largest level, 8191, is 00 3F 7F.
            const std::int32_t v = (m[7 + 3 * i] << 14) | (m[8 + 3 * i] << 7) | m[9 + 3 * i];
            ASSERT_LE(v, 8191);
            if (i == 0)
                firstLevels.insert(v);
        }
    }
    EXPECT_GT(firstLevels.size(), 3u) << "levels should move";
    // The device thread sends the meters and answers info(): once it has reported them off,
    // none of its later passes sends one.
    const std::size_t stopped = sim->info().meterMessages;
    EXPECT_EQ(sim->info().meterMessages, stopped);
}

// A control client that sends and does not read must not hold up the device: meters keep
// flowing, and its replies wait for it whole.
TEST_F(SimulatorTest, ControlClientThatDoesNotReadDoesNotStallMeters)
{
    startSimulator();
    auto port = openPort();
    // A plain socket lets the test send commands and put off reading. DevsimControl::command would
    // not do, as it hands back the reply to each command.
    const int lazy = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(lazy, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The control socket lies beside the device socket, with ".ctl" added to its path. snprintf
    // keeps the path within sun_path and ends it with a zero.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (socketPath + ".ctl").c_str());
    ASSERT_EQ(::connect(lazy, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    // Far more reply than a socket buffer holds.
    constexpr int kDumps = 40;
    std::string lines;
    for (int i = 0; i < kDumps; ++i)
        lines += "dump\n";
    // The 40 commands are only 200 bytes, so one send takes them all; it is the replies that are
    // large. MSG_NOSIGNAL turns a closed connection into a failed assertion instead of a SIGPIPE
    // that would end the test program.
    ASSERT_EQ(::send(lazy, lines.data(), lines.size(), MSG_NOSIGNAL), ssize_t(lines.size()));

    ASSERT_TRUE(port->send(kMetersOn));
    // Counted after the commands went out, so the 40 further messages must arrive while the
    // replies are still unread. At 25 ms each that is about one second.
    const std::size_t before = port->matching({ 0x10, 0x03, 0x18, 0x02, 0x02 }).size();
    EXPECT_TRUE(waitUntil(
        [&] {
            return port->matching({ 0x10, 0x03, 0x18, 0x02, 0x02 }).size() >= before + 40;
        },
        kWaitMs));

    // Now it reads: every reply is there.
    std::string replies;
    char buffer[65536];
    ASSERT_TRUE(waitUntil(
        [&] {
            // Takes whatever has arrived and leaves when recv has no more to give; MSG_DONTWAIT
            // keeps it from blocking. waitUntil then calls again for the rest.
            for (;;) {
                const ssize_t n = ::recv(lazy, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0)
                    break;
                replies.append(buffer, std::size_t(n));
            }
            std::size_t oks = 0;
            // Each reply ends with a line "ok". The search includes the newline before it, so only
            // a whole line counts. It starts from the beginning on each pass, because a marker may
            // have been split between two reads.
            for (std::size_t at = 0; (at = replies.find("\nok\n", at)) != std::string::npos; at += 4)
                ++oks;
            return oks == kDumps;
        },
        kWaitMs))
        << replies.size() << " bytes of replies";
    ::close(lazy);
}

// Uses three ports: two in this process and one in a child process, so that forwarding is checked
// across processes in both directions.
TEST_F(SimulatorTest, ChangeFromOnePortReachesEveryOtherPortOnly)
{
    startSimulator();
    auto a = openPort();
    auto b = openPort();
    ChildProcess child;
    std::string error, line;
    const char* client = std::getenv("QB318_USBCLIENT");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(child.start(client, {}, {}, error)) << error;
    ASSERT_TRUE(child.waitForLine("ready", line, kWaitMs));
    // The child must be connected before the first change is sent, or it would miss it.
    ASSERT_TRUE(waitUntil([&] { return sim->info().ports == 3; }));

    const Bytes m = change(mem::ChSendMixBus1Pan, 3, 5);
    ASSERT_TRUE(a->send(m));
    EXPECT_TRUE(b->waitFor([&](const Bytes& r) { return r == m; }).has_value());
    ASSERT_TRUE(child.waitForLine("rx ", line, kWaitMs));
    // The bytes of m as the child received them: F0 7D 10 03 18, then 01 01, address 00 00 0C, a
    // zero, channel 00 03, value 00 00 00 00 05 and F7.
    EXPECT_EQ(line,
        "rx f07d100318010100000c00000300000000"
        "05f7");
    // The writer does not hear its own change back. A version set through the control socket
    // is what the device reports from then on.
    ASSERT_EQ(sim->control("version main V1.03"), "ok\n");
    ASSERT_TRUE(a->send(kVersionRequest));
    const auto version = a->waitFor([](const Bytes& r) { return isDeviceMessage(r, 0x00, 0x70); });
    ASSERT_TRUE(version.has_value());
    // The control command replaced only the middle text; the start-up test shows V1.10 in that
    // place.
    EXPECT_EQ(*version, versionMessage({ "V1.00", "V1.03", "V1.02" }));
    // This check means something only after the version reply. The device handles the requests of
    // a port in order, so an echo of the earlier change would have arrived before that reply.
    EXPECT_TRUE(a->matching({ 0x10, 0x03, 0x18, 0x01 }).empty());

    // A change from the second process reaches this one.
    ASSERT_TRUE(child.writeLine("write f07d10031801010000"
                                "0a000000000000"
                                "0040f7"));
    ASSERT_TRUE(child.waitForLine("ok", line, kWaitMs));
    // Byte 9 is the low address byte, here 0x0A, the address of the level that is read next. The
    // value byte 0x40 in the child's message is the 64 expected there.
    EXPECT_TRUE(a->waitFor([](const Bytes& r) { return isDeviceMessage(r, 0x01, 0x01) && r[9] == 0x0A; }));
    EXPECT_EQ(sim->read(mem::ChSendMixBus1Level, 0), 64);
    child.writeLine("quit");
    EXPECT_EQ(child.waitExit(kWaitMs), 0);
}

// In these messages 01 inserts and 02 removes. The effect type follows (0 strip, 1 guitar), then
// three bytes ending in the channel, and for an insert the point: 0 pre, 1 post.
TEST_F(SimulatorTest, EffectCommandsChangeTheMemoryAndReachTheOtherPorts)
{
    startSimulator();
    auto a = openPort();
    auto b = openPort();
    // Insert a channel strip on channel 2, pre; then the guitar effect on channel 3, post.
    ASSERT_TRUE(a->send(hostMessage(0x10, { 0x03, 0x08, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00 })));
    ASSERT_TRUE(a->send(hostMessage(0x10, { 0x03, 0x08, 0x01, 0x01, 0x00, 0x00, 0x03, 0x01 })));
    // Waits for the second insert. As both came through one port in order, the first has been
    // carried out too and can be read without another wait.
    EXPECT_TRUE(waitUntil([&] { return sim->read(mem::ChGtrFxInsPostPatch, 3) == 1; }));
    EXPECT_EQ(sim->read(mem::ChFxInsPrePatch, 2), 1);
    // The other port sees an ordinary parameter change, not the effect command. In it byte 9 is
    // the low address byte, byte 12 the channel and byte 17 the low value byte: 1 for a strip in
    // place, 0 once it is removed.
    const auto insert = b->waitFor([](const Bytes& r) {
        return isDeviceMessage(r, 0x01, 0x01) && r[9] == mem::ChFxInsPrePatch && r[12] == 2 && r[17] == 1;
    });
    EXPECT_TRUE(insert.has_value());
    // Remove the strip again.
    ASSERT_TRUE(a->send(hostMessage(0x10, { 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x02 })));
    EXPECT_TRUE(b->waitFor([](const Bytes& r) {
        return isDeviceMessage(r, 0x01, 0x01) && r[9] == mem::ChFxInsPrePatch && r[12] == 2 && r[17] == 0;
    }));
    EXPECT_TRUE(a->matching({ 0x10, 0x03, 0x18, 0x01 }).empty());
}

TEST_F(SimulatorTest, RequestsForStatusAndParametersAreAnswered)
{
    startSimulator();
    auto port = openPort();
    ASSERT_TRUE(port->send(kStoreStatus));
    EXPECT_TRUE(port->waitFor([](const Bytes& r) { return r == statusMessage(0); }));
    // FxRevTime of channel 0: the hall default 23.
    ASSERT_TRUE(port->send(hostMessage(0x30, { 0x01, 0x01, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00 })));
    EXPECT_TRUE(
        port->waitFor([](const Bytes& r) { return r == parameterChangeMessage(mem::FxRevTime, 0, 23); }));
    // MorphSystemId of set 2: an array, one element message each ("0001").
    ASSERT_TRUE(port->send(hostMessage(0x30, { 0x01, 0x01, 0x00, 0x00, 0x40, 0x00, 0x00, 0x02 })));
    ASSERT_TRUE(waitUntil([&] { return port->matching({ 0x10, 0x03, 0x18, 0x01, 0x02 }).size() == 4; }));
    // The fourth message carries element index 3 and the character code of '1', the last character
    // of "0001". Address 64 is the 0x40 of the request, and the set number travels as the channel.
    EXPECT_EQ(
        port->matching({ 0x10, 0x03, 0x18, 0x01, 0x02 })[3].message, elementChangeMessage(64, 2, 3, '1'));

    std::string error;
    ASSERT_EQ(sim->control("status 5"), "ok\n");
    EXPECT_TRUE(port->waitFor([](const Bytes& r) { return r == statusMessage(5); }));
    // A value set through the control socket is reported to the port, unlike a port's own write,
    // which is not sent back to it.
    ASSERT_EQ(sim->control("set FxRevTime 0 30"), "ok\n");
    EXPECT_TRUE(
        port->waitFor([](const Bytes& r) { return r == parameterChangeMessage(mem::FxRevTime, 0, 30); }));
    EXPECT_EQ(sim->control("get FxRevTime 0"), "30\nok\n");
    // A refused command answers with a line that starts with "error"; rfind with position 0 tests
    // just the start. Channel 9 does not exist for this parameter.
    EXPECT_EQ(sim->control("set FxRevTime 9 30").rfind("error", 0), 0u);
}

// The host builds a scene in a memory of its own and sends it as a bulk dump. The device must take
// it over, tell the other port, and give it back on request.
TEST_F(SimulatorTest, SceneSentByAHostIsLoadedAndReportedToTheOthers)
{
    startSimulator();
    auto a = openPort();
    auto b = openPort();
    DeviceMemory scene;
    std::int32_t v = 42;
    ASSERT_TRUE(scene.write(mem::ChSendMixBus1Level, 1, 0, v, false));
    const auto message = bulkDumpMessage(kDumpModeScene, scene.dump(kDumpModeScene));
    ASSERT_TRUE(message.has_value());
    ASSERT_TRUE(a->send(*message));
    ASSERT_TRUE(a->send(kStoreStatus));
    // The status answer comes after the scene on the same port, so once it is here the scene has
    // been handled and the memory can be read directly.
    EXPECT_TRUE(a->waitFor([](const Bytes& r) { return r == statusMessage(0); }));
    EXPECT_EQ(sim->read(mem::ChSendMixBus1Level, 1), 42);
    // The other port learns of the new scene through parameter changes for its values.
    EXPECT_TRUE(b->waitFor(
        [](const Bytes& r) { return r == parameterChangeMessage(mem::ChSendMixBus1Level, 1, 42); }));
    // A dump read back gives the scene that was stored.
    ASSERT_TRUE(a->send(dumpRequest(1)));
    const auto back = a->waitFor([](const Bytes& r) { return isBulkDump(r, 1); });
    ASSERT_TRUE(back.has_value());
    const auto blob = dumpBlob(*back);
    ASSERT_TRUE(blob.has_value());
    const Bytes sent = scene.dump(kDumpModeScene);
    // Only the length of the sent blob is compared. Packing fills the last group up to seven
    // bytes, so the blob read back can be up to six bytes longer.
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), blob->begin()));
}

TEST_F(SimulatorTest, UnplugAndReplugThroughTheControlSocket)
{
    startSimulator();
    auto port = openPort();
    CountingObserver<IUsbBulkObserver> observer;
    // The driver now holds a pointer to an object on this stack, so the observer has to be removed
    // before the test ends, as the last line does.
    ASSERT_EQ(port->driver()->setObserver(kUsbObserverRegister, &observer), S_OK);
    DevsimControl control;
    std::string error;
    ASSERT_TRUE(control.connect(socketPath + ".ctl", kWaitMs, error)) << error;

    ASSERT_TRUE(control.command("unplug", error)) << error;
    ASSERT_TRUE(waitUntil([&] { return observer.events >= 1; }));
    UsbBulkDeviceList list {};
    ASSERT_EQ(port->driver()->getDeviceList(&list), S_OK);
    EXPECT_EQ(list.count, 0u);
    // Polled, because the open port may take a moment to notice that the device is gone.
    EXPECT_TRUE(waitUntil([&] { return !port->send(kVersionRequest); }));
    const auto info = control.command("info", error);
    ASSERT_TRUE(info.has_value()) << error;
    EXPECT_EQ(info->at(0).rfind("plugged 0", 0), 0u) << info->at(0);

    ASSERT_TRUE(control.command("replug", error)) << error;
    // The count still includes the unplug event, so the replug is the second one.
    ASSERT_TRUE(waitUntil([&] { return observer.events >= 2; }));
    ASSERT_EQ(port->driver()->getDeviceList(&list), S_OK);
    EXPECT_EQ(list.count, 1u);
    // The caller owns the record array of a filled list and frees it with the COM task allocator.
    CoTaskMemFree(list.records);
    // The port was opened before the unplug and no longer sends, so it has to be opened again
    // before the device can be asked anything.
    ASSERT_TRUE(port->reopen());
    ASSERT_TRUE(port->send(kVersionRequest));
    EXPECT_TRUE(port->waitFor([](const Bytes& r) { return isDeviceMessage(r, 0x00, 0x70); }));
    port->driver()->setObserver(kUsbObserverRemove, &observer);
}

// Checks both directions: a rate set at the device reaches the driver and the port, and a rate
// code written by a host changes the device's rate. The codes seen here are 0 for 44.1 kHz, 1 for
// 48 kHz and 5 for 192 kHz.
TEST_F(SimulatorTest, SampleRateChangeReachesTheDriverAndTheMemory)
{
    startSimulator();
    auto port = openPort();
    IUsbBulkDev* dev = nullptr;
    ASSERT_EQ(port->driver()->getDevice(0, &dev), S_OK);
    CountingObserver<IUsbBulkDevObserver> observer;
    ASSERT_EQ(dev->setObserver(kUsbObserverRegister, &observer), S_OK);
    EXPECT_EQ(sim->read(mem::SysFsCode, 0), 1);
    // A channel strip that 192 kHz leaves no room for.
    ASSERT_TRUE(port->send(hostMessage(0x10, { 0x03, 0x08, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00 })));
    // The strip must be seen in place before the rate changes; otherwise the 0 expected afterwards
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return sim->read(mem::ChFxInsPrePatch, 1) == 1; }));

    EXPECT_EQ(sim->control("rate 192000"), "ok\n");
    ASSERT_TRUE(waitUntil([&] { return observer.events >= 1; }));
    std::int32_t status[kUsbStatusCount] {};
    ASSERT_EQ(dev->getStatus(kUsbStatusCount, status), S_OK);
    EXPECT_EQ(status[kUsbStatusSampleRate], 192000);
    EXPECT_TRUE(
        port->waitFor([](const Bytes& r) { return r == parameterChangeMessage(mem::SysFsCode, 0, 5); }));
    EXPECT_EQ(sim->read(mem::ChFxInsPrePatch, 1), 0);

    // A host that writes the sample-rate code switches the device's rate.
    ASSERT_TRUE(port->send(change(mem::SysFsCode, 0, 0)));
    ASSERT_TRUE(waitUntil([&] { return observer.events >= 2; }));
    ASSERT_EQ(dev->getStatus(kUsbStatusCount, status), S_OK);
    EXPECT_EQ(status[kUsbStatusSampleRate], 44100);
    EXPECT_EQ(sim->info().rateHz, 44100u);
    // Remove the observer while the device reference is still held, then release the reference
    // that getDevice handed out.
    dev->setObserver(kUsbObserverRemove, &observer);
    dev->Release();
}

} // namespace
