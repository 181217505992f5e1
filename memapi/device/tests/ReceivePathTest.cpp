// What the device sends, delivered through the fake driver's port into the link's receive
// thread and parser: effects on the memory (recorded by a stand-in over a real image) and on
// the meter and status observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceConstants.h"
#include "memapi/device/MidiReceiveThread.h"
#include "memapi/device/SysExFramer.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/UsbBulkLink.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"
#include "memapi/device/testsupport/ImageMemory.h"
#include "memapi/device/testsupport/ReceiveRecorder.h"
#include "testsupport/Wait.h"

namespace qb::mem {
namespace {

using Bytes = std::vector<uint8_t>;
using test::FakeDriverRegistration;
using test::FakeDriverThread;
using test::FakeUsbBulk;
using test::FakeUsbDev;
using test::FakeUsbPort;

constexpr uint8_t kMfr = qb::device::kSysExManufacturerId;
constexpr uint8_t kM1 = qb::device::kSysExModelId1;
constexpr uint8_t kM2 = qb::device::kSysExModelId2;

// Builds the seven bytes that open each short message here. The receive tests index into them:
// byte 1 is the manufacturer, byte 4 the second model id, and the first field begins at byte 7.
Bytes header(uint8_t status, uint8_t category, uint8_t sub)
{
    return { 0xF0, kMfr, status, kM1, kM2, category, sub };
}

// Parameter change: sub-category 1 (plain), 3 (forced); index given: sub-category 2.
Bytes change(uint8_t sub, uint16_t address, uint16_t channel, int32_t value, int index = -1)
{
    Bytes m = header(0x10, 0x01, sub);
    sysex::appendEncode14Bit(m, address);
    sysex::appendEncode14Bit(m, channel);
    if (index >= 0)
        sysex::appendEncode14Bit(m, uint16_t(index));
    // The value takes five bytes, the top 4 bits first and then four groups of 7, so -1 becomes 0F
    // 7F 7F 7F 7F. With two 3-byte fields before it, a plain change is 19 bytes long.
    sysex::appendEncode32Bit(m, uint32_t(value));
    m.push_back(0xF7);
    return m;
}

// Splits a value into three 7-bit groups, highest first: 65546 becomes 04 00 0A. Bits above the
// 21st are lost, so callers must stay at or below 0x1FFFFF.
void appendEncode21Bit(Bytes& m, uint32_t v)
{
    m.insert(m.end(), { uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F) });
}

// A parameter change with full 21-bit address, channel and index fields.
Bytes wideChange(uint32_t address, uint32_t channel, int32_t value, int64_t index = -1)
{
    // A negative index means no index field, and the sub-category follows from that choice. The
    // index is 64 bits wide so that the -1 marker stays apart from the large unsigned values the
    // tests pass.
    Bytes m = header(0x10, 0x01, index >= 0 ? 2 : 1);
    appendEncode21Bit(m, address);
    appendEncode21Bit(m, channel);
    if (index >= 0)
        appendEncode21Bit(m, uint32_t(index));
    sysex::appendEncode32Bit(m, uint32_t(value));
    m.push_back(0xF7);
    return m;
}

// Each meter value takes three 7-bit bytes, so four values and the closing 0xF7 make a payload of
// 13 bytes.
Bytes meters(const std::vector<uint32_t>& values)
{
    Bytes m = header(0x10, 0x02, 0x02);
    for (uint32_t v : values)
        m.insert(m.end(), { uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F) });
    m.push_back(0xF7);
    return m;
}

// Version message: header 70 02 00, then per text 8 bytes not read and 8 text bytes.
Bytes versions(const std::vector<std::string>& texts)
{
    Bytes m = header(0x10, 0x00, 0x70);
    m.insert(m.end(), { 0x02, 0x00 });
    for (const std::string& t : texts) {
        m.insert(m.end(), 8, 0x11);
        // The field is filled with zeros first, so a short text ends in zeros, while one of
        // exactly eight characters has no terminator. A longer text would be copied past the end
        // of the field.
        Bytes text(8, 0);
        std::copy(t.begin(), t.end(), text.begin());
        m.insert(m.end(), text.begin(), text.end());
    }
    m.push_back(0xF7);
    return m;
}

// Wraps the production encoder, so the dump tests here check that encoder and parser agree. A
// failed build is recorded as a test failure, but the function still returns what it has.
Bytes dump(const Bytes& blob, uint32_t mode)
{
    Bytes m;
    EXPECT_TRUE(sysex::buildBulkDump(blob.data(), uint32_t(blob.size()), mode, m));
    return m;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes the bytes from 'from' up to but not including 'to'. An end beyond the message is clamped,
// but the start is not, so it must not exceed the clamped end.
Bytes cut(const Bytes& m, size_t from, size_t to)
{
    return Bytes(m.begin() + long(from), m.begin() + long(std::min(to, m.size())));
}

// A link on the fake driver whose receive thread is not started: the test runs it, so every
// delivery is parsed before the test looks.
class ReceivePath : public ::testing::Test {
protected:
    // The fake driver is registered before the link is created and attached. With startThreads
    // off, nothing parses until a test calls run() itself.
    ReceivePath()
    {
        port = FakeUsbPort::create();
        dev = FakeUsbDev::create({ port });
        driver = FakeUsbBulk::create();
        driver->addDevice(qb::device::kUsbVendorId, qb::device::kUsbProductId, dev);
        registration = std::make_unique<FakeDriverRegistration>(driver);
        WorkerOptions options;
        options.startThreads = false;
        link = std::make_unique<UsbBulkLink>(&memory, &sinks, &sinks, options);
        EXPECT_TRUE(link->attachDevice());
    }
    ~ReceivePath() override
    {
        // The link goes first, while the driver is still registered and the fake objects are still
        // referenced. Left to the implicit member destruction, link and registration would outlive
        // the three Release calls below.
        link.reset();
        registration.reset();
        driver->Release();
        dev->Release();
        port->Release();
    }

    // Carries one delivery through the whole path on the test's own thread. The drain must come
    // before run(), so that the driver thread has handed the bytes over before the queue is
    // parsed. Fragments stay pending from one call to the next, which the split tests depend on.
    void deliver(const Bytes& bytes)
    {
        port->injectReceived(bytes);
        FakeDriverThread::instance().drain();
        link->receiver().run();
    }

    // Everything the deliveries caused, as text: writes, then loads, then observer calls.
    std::vector<std::string> effects()
    {
        // The three groups are joined one after the other, so the list shows the order within a
        // group but not between a write and an observer call. It covers everything recorded since
        // the fixture began or the recorders were last cleared.
        std::vector<std::string> out;
        for (const auto& w : memory.writes())
            out.push_back("set " + std::to_string(w.address) + "/" + std::to_string(w.channel) + "["
                + std::to_string(w.index) + "]=" + std::to_string(w.value) + " flags "
                + std::to_string(w.flags) + (w.send ? " send" : ""));
        for (const auto& l : memory.loads())
            out.push_back(std::string(l.scene ? "scene " : "all ") + std::to_string(l.blob.size())
                + " bytes mode " + std::to_string(l.sendMode));
        for (const auto& line : sinks.lines())
            out.push_back(line);
        return out;
    }

    // The link is given the addresses of memory and sinks, so both are declared before it and are
    // destroyed after it.
    test::ImageMemory memory;
    test::ReceiveRecorder sinks;
    // The fixture owns one reference to each of these three and releases it in its destructor.
    FakeUsbPort* port;
    FakeUsbDev* dev;
    FakeUsbBulk* driver;
    std::unique_ptr<FakeDriverRegistration> registration;
    std::unique_ptr<UsbBulkLink> link;
};

// Each element of deliveries is handed over and parsed separately, so two elements form a split
// and a single concat() forms one chunk. An empty effects list means that nothing was written,
// loaded or reported.
struct DeliveryCase {
    const char* name;
    std::vector<Bytes> deliveries;
    std::vector<std::string> effects;
};

// Fourteen bytes are two full groups of seven, so the loaded blob has no zero padding and its size
// is 14 as well. 0x80, 0xFF and 0xEE exercise the separately packed top bits.
const Bytes kBlob14 = { 1, 2, 3, 0x80, 0xFF, 6, 7, 8, 9, 10, 11, 12, 13, 0xEE };

// These objects must be defined before the table below, because it copies them while it is
// initialized and objects of one file are initialized in definition order.
const Bytes kChangeA = change(1, 5, 0, 10);
const Bytes kChangeB = change(1, 6, 1, 20);

// The fields above 16 bits are chosen so that plain narrowing would hit a valid place: address
// 65546 would become 10, channel 65536 would become 0 and index 65543 would become 7. In the
// corrupt-fragment row, 11 bytes and a tail of 8 make 19, the exact length of a plain change, so
// the length alone cannot refuse it and the 0xFE inside the channel field has to.
const DeliveryCase kDeliveries[] = {
    { "TwoMessagesInOneDelivery", { concat({ kChangeA, kChangeB }) },
        { "set 5/0[0]=10 flags 0", "set 6/1[0]=20 flags 0" } },
    { "NoiseAroundAMessageIsDropped", { concat({ { 0x01, 0xF7, 0x40 }, kChangeA, { 0x7F, 0x00 } }) },
        { "set 5/0[0]=10 flags 0" } },
    { "NegativeValueKeepsAll32Bits", { change(1, 2, 1, -1) }, { "set 2/1[0]=-1 flags 0" } },
    { "SubCategory3IsForced", { change(3, 5, 0, 10) }, { "set 5/0[0]=10 flags 4" } },
    { "SubCategory2WritesAnElement", { change(2, 65, 0, 0x41, 7) }, { "set 65/0[7]=65 flags 0" } },
    { "AddressAbove16BitsIgnored", { wideChange(65546, 0, 3) }, {} },
    { "ChannelAbove16BitsIgnored", { wideChange(10, 65536, 3) }, {} },
    { "IndexAbove16BitsIgnored", { wideChange(65, 0, 3, 65536 + 7) }, {} },
    { "LargestFieldsReachTheMemory", { wideChange(10, 0xFFFF, 3), wideChange(65, 0xFFFF, 3, 255) },
        { "set 10/65535[0]=3 flags 0", "set 65/65535[255]=3 flags 0" } },
    // What the memory has no place for is refused before it waits in the queue.
    { "UnknownAddressRefused", { change(1, 163, 0, 3) }, {} },
    { "ChannelBeyondTheGroupRefused", { change(1, 10, 4, 3) }, {} },
    { "IndexBeyondTheArrayRefused", { change(2, 65, 0, 3, 256) }, {} },
    { "AllChannelsOfASingleBlockRefused", { wideChange(15, 0xFFFF, 3) }, {} },
    { "PaddedChangeRefused", { [] {
         // The zeros go in before the closing 0xF7, so this is still one framed message, now 61459
         // bytes long instead of 19.
         Bytes m = kChangeA;
         m.insert(m.end() - 1, 60 * 1024, 0x00);
         return m;
     }() },
        {} },
    { "UnknownSubCategoryIgnored", { change(4, 5, 0, 10) }, {} },
    { "ShortParameterChangeIgnored", { concat({ cut(kChangeA, 0, 15), { 0xF7 } }) }, {} },
    { "MeterPayloadOf13BytesGivesFourValues", { meters({ 0, 1, 0x1FFF, 0x1FFFFF }) },
        { "meters 0,1,8191,2097151" } },
    { "MetersOnlyWithStatusClass0x10",
        { concat({ { 0xF0, kMfr, 0x30, kM1, kM2, 0x02, 0x02, 0x00, 0x00, 0x01, 0xF7 } }) }, {} },
    { "VersionTextsWithInfinity", { versions({ "1.02", "INF", "-INF" }) },
        { "versions 1.02|\u221E|-\u221E size 24" } },
    { "VersionTextOfEightBytesIsTerminated", { versions({ "ABCDEFGH" }) },
        { "versions ABCDEFGH|-|- size 24" } },
    { "StatusWord5", { { 0xF0, kMfr, 0x10, kM1, kM2, 0x03, 0x02, 0x01, 0x00, 0x00, 0x05, 0xF7 } },
        { "status 0 5" } },
    { "StatusWordOf21Bits", { { 0xF0, kMfr, 0x30, kM1, kM2, 0x03, 0x02, 0x01, 0x7F, 0x7F, 0x7F, 0xF7 } },
        { "status 0 2097151" } },
    { "SceneDumpLoadsWithoutSending", { dump(kBlob14, 1) }, { "scene 14 bytes mode 0" } },
    { "AllDumpLoads", { dump(kBlob14, 3) }, { "all 14 bytes mode 0" } },
    { "MorphTableDumpRefused", { dump(kBlob14, 2) }, {} },
    { "DumpWithBadChecksumRefused", { [] {
         // The checksum is the byte just before 0xF7. Flipping its lowest bit shifts the sum by
         // one, so it is no longer a multiple of 128, while the byte itself stays below 0x80.
         Bytes m = dump(kBlob14, 1);
         m[m.size() - 2] ^= 0x01;
         return m;
     }() },
        {} },
    { "ForeignManufacturerDropped", { [] {
         Bytes m = kChangeA;
         m[1] = 0x41;
         return m;
     }() },
        {} },
    { "OtherModelDropped", { [] {
         Bytes m = kChangeA;
         m[4] = 0x7F;
         return m;
     }() },
        {} },
    // The rest of a cut message was lost; the next message must load on its own.
    { "NewMessageDropsAPendingFragment", { cut(kChangeA, 0, 9), kChangeB }, { "set 6/1[0]=20 flags 0" } },
    // A fragment completed by a stray tail (here carrying a status byte) decodes fields of
    // two messages: it must write nothing.
    { "CorruptFragmentJoinedToATailWritesNothing",
        { cut(kChangeA, 0, 11), { 0xFE, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0xF7 } }, {} },
    { "FieldWithAByteAbove0x7FIgnored", { [] {
         // Byte 8 is the middle byte of the address. Masking it to seven bits would turn address 5
         // into 133 instead of refusing the message.
         Bytes m = kChangeA;
         m[8] = 0x81;
         return m;
     }() },
        {} },
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures in place
// of the raw contents.
void PrintTo(const DeliveryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case runs on its own fixture, so no pending fragment or queued change carries over from one
// row to the next.
class Deliveries : public ReceivePath, public ::testing::WithParamInterface<DeliveryCase> { };

TEST_P(Deliveries, HaveTheirEffects)
{
    for (const Bytes& d : GetParam().deliveries)
        deliver(d);
    EXPECT_EQ(effects(), GetParam().effects);
}

INSTANTIATE_TEST_SUITE_P(ReceivePath, Deliveries, ::testing::ValuesIn(kDeliveries),
    [](const auto& info) { return std::string(info.param.name); });

// A 19-byte change has 18 inner split points and the 32-byte dump has 31, which gives the expected
// counts of size minus one. deliver() runs the parser after each half, so the queue has no chance
// to merge the equal changes into one.
TEST_F(ReceivePath, AMessageSplitAtEveryBytePositionLoadsExactlyOnce)
{
    for (const Bytes& message : { kChangeA, dump(kBlob14, 1) }) {
        for (size_t at = 1; at < message.size(); ++at) {
            deliver(cut(message, 0, at));
            deliver(cut(message, at, message.size()));
        }
    }
    const auto writes = memory.writes();
    const auto loads = memory.loads();
    EXPECT_EQ(writes.size(), kChangeA.size() - 1);
    for (const auto& w : writes)
        EXPECT_EQ(w, (test::RecordedSetValue { 5, 0, 10, 0, 0, false }));
    ASSERT_EQ(loads.size(), dump(kBlob14, 1).size() - 1);
    for (const auto& l : loads)
        EXPECT_EQ(Bytes(l.blob.begin(), l.blob.begin() + 14), kBlob14);
}

// All three changes go to one place, and the queue may keep just the latest of them. The test
// therefore reads the final value from the image and does not count writes.
TEST_F(ReceivePath, MessagesOfOneDeliveryAreParsedInOrderAndWriteTheImage)
{
    deliver(concat({ change(1, 10, 0, 3), change(1, 10, 0, 4), change(1, 10, 0, 5) }));
    int32_t value = 0;
    ASSERT_EQ(memory.getValue(10, 0, &value, 0), S_OK);
    EXPECT_EQ(value, 5);
}

// What the encoder frames for the device comes back through the parser as the same bytes
// (padded with zeros to whole groups of seven).
TEST_F(ReceivePath, EncodedDumpsLoadByteIdentically)
{
    // The fixed seed gives the same blobs on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The sizes lie around the group of seven: less than one group, exactly one, one byte more, a
    // large blob and the largest the encoder accepts.
    for (size_t size :
        { size_t(1), size_t(6), size_t(7), size_t(8), size_t(2888), size_t(sysex::kMaxDumpBlob) }) {
        Bytes blob(size);
        for (auto& b : blob)
            b = uint8_t(random());
        deliver(dump(blob, 1));
        deliver(dump(blob, 3));
        const auto loads = memory.loads();
        ASSERT_EQ(loads.size(), 2u) << size;
        for (const auto& l : loads) {
            // Each packed group of 8 bytes unpacks to 7. A blob of 8 bytes packs into 16 and loads
            // as 14, while 2888 bytes pack into 3304 and load as 2891, the last three being zero.
            ASSERT_EQ(l.blob.size(), sysex::packedSize(size) / 8 * 7) << size;
            EXPECT_EQ(Bytes(l.blob.begin(), l.blob.begin() + long(size)), blob) << size;
            EXPECT_TRUE(
                std::all_of(l.blob.begin() + long(size), l.blob.end(), [](uint8_t b) { return b == 0; }));
        }
        // Without this the next size would also find the two loads of the size before.
        memory.clear();
    }
}

TEST(SysExFramer, AFragmentThatNeverEndsIsCapped)
{
    SysExFramer framer;
    std::vector<Bytes> messages;
    const auto sink = [&](Bytes&& m) { messages.push_back(std::move(m)); };
    // The flood opens like a message but has no 0xF7, and it is ten bytes longer than the limit.
    Bytes flood(SysExFramer::kMaxMessage + 10, 0x01);
    flood[0] = 0xF0;
    framer.feed(flood.data(), flood.size(), sink);
    EXPECT_EQ(framer.fragmentSize(), 0u) << "an overlong fragment is dropped, not kept growing";
    // The tail of a dropped fragment arrives later. With no start byte before it, it must not come
    // out as a message.
    const Bytes end = { 0x02, 0xF7 };
    framer.feed(end.data(), end.size(), sink);
    EXPECT_TRUE(messages.empty());

    // The limit is inclusive: a message of exactly kMaxMessage bytes passes. It also shows that
    // the framer works again after the drop.
    Bytes largest(SysExFramer::kMaxMessage, 0x01);
    largest.front() = 0xF0;
    largest.back() = 0xF7;
    framer.feed(largest.data(), largest.size(), sink);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), SysExFramer::kMaxMessage);
}

// A busy device and a slow observer: the queue keeps the newest meters and the latest change
// of each place, so it stays small and no place misses its last value.
TEST_F(ReceivePath, QueueKeepsTheNewestMetersAndTheLatestChangeOfEachPlace)
{
    // The driver thread is drained but the parser is not run, so all 200 rounds pile up in the
    // queue. The changes cycle through four channels of one address, which makes four places.
    for (uint32_t i = 0; i < 200; ++i) {
        port->injectReceived(concat({ meters({ i }), change(1, 10, uint16_t(i % 4), int32_t(i % 128)) }));
        FakeDriverThread::instance().drain();
    }
    EXPECT_EQ(link->receiver().queuedMeters(), MidiReceiveThread::kMaxQueuedMeters);
    EXPECT_EQ(link->receiver().queuedChanges(), 4u);
    EXPECT_EQ(link->receiver().queueLength(), 4 + MidiReceiveThread::kMaxQueuedMeters);
    link->receiver().run();

    // The survivors are rounds 196 to 199, one for each channel, with values 68 to 71 and in the
    // order of their arrival.
    EXPECT_EQ(memory.writes(),
        (std::vector<test::RecordedSetValue> { { 10, 0, 196 % 128, 0, 0, false },
            { 10, 1, 197 % 128, 0, 0, false }, { 10, 2, 198 % 128, 0, 0, false },
            { 10, 3, 199 % 128, 0, 0, false } }));
    std::vector<std::string> meterLines;
    for (const auto& line : sinks.lines())
        if (line.rfind("meters ", 0) == 0)
            meterLines.push_back(line);
    ASSERT_EQ(meterLines.size(), MidiReceiveThread::kMaxQueuedMeters);
    // Meters are dropped from the old end, so the first one left is number 200 minus the limit and
    // the last is 199.
    EXPECT_EQ(meterLines.front(), "meters " + std::to_string(200 - MidiReceiveThread::kMaxQueuedMeters));
    EXPECT_EQ(meterLines.back(), "meters 199");
}

// A kept change waits where its place was last written: writes to one channel, to all
// channels and forced writes end as the device's order left them.
TEST_F(ReceivePath, KeptChangesAreParsedInTheOrderOfTheirLastArrival)
{
    // Plain, forced and all-channel writes count as separate places, so seven changes shrink to
    // four. If a newer value stayed in its place's first slot, the all-channel 7 would run too
    // early, leaving channel 3 at 4 and channel 1 at 6.
    port->injectReceived(concat({ change(1, 10, 3, 1), wideChange(10, 0xFFFF, 2), change(1, 10, 3, 3),
        change(3, 10, 3, 4), change(1, 10, 3, 5), change(1, 10, 1, 6), wideChange(10, 0xFFFF, 7) }));
    FakeDriverThread::instance().drain();
    EXPECT_EQ(link->receiver().queuedChanges(), 4u);
    link->receiver().run();
    EXPECT_EQ(effects(),
        (std::vector<std::string> { "set 10/3[0]=4 flags 4", "set 10/3[0]=5 flags 0", "set 10/1[0]=6 flags 0",
            "set 10/65535[0]=7 flags 0" }));
    for (uint16_t channel = 0; channel < 4; ++channel) {
        int32_t value = 0;
        ASSERT_EQ(memory.getValue(10, channel, &value, 0), S_OK);
        EXPECT_EQ(value, 7) << channel;
    }
}

// The same with the receive thread running and a memory that takes its time: while the
// device floods changes, what waits never exceeds one change per place, and every place ends
// at its last value.
TEST(ReceiveQueue, AFloodToASlowMemoryStaysBoundedAndEndsAtTheLastValues)
{
    test::ImageMemory memory;
    test::ReceiveRecorder sinks;
    // Writes are held before the receiver exists, so even the first change gets stuck in the
    // memory and the flood has to wait in the queue.
    memory.holdWrites();
    MidiReceiveThread receiver(&memory, &sinks, &sinks);
    constexpr uint16_t kAddresses[] = { 10, 11 };
    constexpr uint32_t kPlaces = 8;
    constexpr uint32_t kChanges = 50000;
    // Eight consecutive numbers cover both addresses with four channels each: 5 gives address 11,
    // channel 1. All eight share one value, which goes up by one per round and wraps at 128.
    const auto place = [&](uint32_t i) { return std::pair { kAddresses[i % kPlaces / 4], uint16_t(i % 4) }; };
    const auto value = [](uint32_t i) { return int32_t(i / kPlaces % 128); };
    size_t mostWaiting = 0;
    for (uint32_t i = 0; i < kChanges; ++i) {
        const Bytes m = change(1, place(i).first, place(i).second, value(i));
        receiver.queueData(m.data(), m.size());
        if (i % 512 == 0)
            mostWaiting = std::max(mostWaiting, receiver.queueLength());
    }
    mostWaiting = std::max(mostWaiting, receiver.queueLength());
    // The length is sampled during the flood and once more after it. The change already held
    // inside the memory is not part of this bound.
    EXPECT_LE(mostWaiting, kPlaces);
    EXPECT_LE(receiver.queuedChanges(), kPlaces);
    memory.releaseWrites();
    const auto allLast = [&] {
        // The last eight changes, 49992 to 49999, touch each place once, and all carry the value
        // 105.
        for (uint32_t i = kChanges - kPlaces; i < kChanges; ++i) {
            int32_t v = -1;
            if (memory.getValue(place(i).first, place(i).second, &v, 0) != S_OK || v != value(i))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(test::waitUntil(allLast, 30000));
    EXPECT_TRUE(test::waitUntil([&] { return receiver.queueLength() == 0; }, 30000));
    // The one change the memory held when the flood began, then one per place.
    EXPECT_LE(memory.writes().size(), kPlaces + 1);
}

TEST_F(ReceivePath, StoppedReceiveThreadQueuesNothing)
{
    // deliver() also runs the parser, so an empty queue alone could mean that the change had been
    // parsed. The missing write shows that it was not taken at all.
    link->stopReceiving();
    deliver(kChangeA);
    EXPECT_EQ(link->receiver().queueLength(), 0u);
    EXPECT_TRUE(memory.writes().empty());
}

} // namespace
} // namespace qb::mem
