// Component side of the SDK: host context, peer connection and text messages, the bus lists,
// arrangements, process set-up and the speaker-arrangement names.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "HostFixtures.h"
#include "sdk/vst/AudioEffect.h"
#include "sdk/vst/SpeakerArrangementNames.h"

namespace {

using namespace qb::test;
using namespace Kolvarden::Vst;
using qb::testhost::HostApplication;
using qb::testhost::HostAttributeList;
using qb::testhost::HostMessage;

// Records the texts it is sent.
class TestEffect : public AudioEffect {
public:
    // Overrides the hook that notify calls with the converted text, so a test can tell an empty
    // text from no call at all.
    tresult onTextMessage(const char8* text) override
    {
        texts.push_back(text);
        return kResultOk;
    }
    std::vector<std::string> texts;
};

// An attribute list that counts string reads.
class CountingAttributes : public HostAttributeList {
public:
    tresult getString(AttrID id, char16* string, uint32 size) override
    {
        ++reads;
        return HostAttributeList::getString(id, string, size);
    }
    int reads = 0;
};

// A message with a fixed id, which may be null, and a public attribute list whose read count the
// test can inspect afterwards.
class CountingMessage : public qb::testhost::HostObject<IMessage> {
public:
    explicit CountingMessage(const char* id)
        : id_(id)
    {
    }
    FIDString getMessageID() override { return id_; }
    void setMessageID(FIDString) override { }
    // Lends the pointer without adding a reference; the message keeps the list alive.
    IAttributeList* getAttributes() override { return attributes.get(); }
    IPtr<CountingAttributes> attributes = make<CountingAttributes>();

private:
    const char* id_;
};

// Gives each test its own effect and host. The effect is not initialised here, so tests can check
// its state before a context is set.
class ComponentTest : public ::testing::Test {
protected:
    IPtr<TestEffect> effect = make<TestEffect>();
    IPtr<HostApplication> host = make<HostApplication>();
    // Adds no reference, so the host's count starts at 1 and any rise comes from the component.
    FUnknown* context() { return static_cast<IHostApplication*>(host.get()); }
};

// Covers the life of the context reference. A null context is accepted but not counted as
// initialisation, so the next call may still set one. The host's count of 2 is the fixture's
// reference plus the component's; a refused second context must stay at 1, and terminate has to
// return the first.
TEST_F(ComponentTest, InitializeHoldsOneContextUntilTerminate)
{
    EXPECT_EQ(effect->initialize(nullptr), kResultOk);
    EXPECT_EQ(effect->getHostContext(), nullptr) << "a null context leaves the component uninitialised";
    ASSERT_EQ(effect->initialize(context()), kResultOk);
    EXPECT_EQ(host->refCount(), 2u);
    auto other = make<HostApplication>();
    EXPECT_EQ(effect->initialize(static_cast<IHostApplication*>(other.get())), kResultFalse);
    EXPECT_EQ(effect->getHostContext(), context()) << "the first context stays";
    EXPECT_EQ(other->refCount(), 1u);
    EXPECT_EQ(effect->terminate(), kResultOk);
    EXPECT_EQ(host->refCount(), 1u);
    EXPECT_EQ(effect->initialize(context()), kResultOk) << "initialize works again after terminate";
    effect->terminate();
}

// Connected both ways, the two effects hold references to each other, a cycle that would keep both
// alive. Terminating one must therefore break both directions, which the final counts of 1
// confirm.
TEST_F(ComponentTest, ConnectionHoldsOnePeerAndTerminateDisconnectsIt)
{
    auto peer = make<TestEffect>();
    IConnectionPoint* self = effect.get();
    IConnectionPoint* other = peer.get();
    EXPECT_EQ(self->connect(nullptr), kInvalidArgument);
    ASSERT_EQ(self->connect(other), kResultOk);
    ASSERT_EQ(other->connect(self), kResultOk);
    EXPECT_EQ(self->connect(other), kResultFalse) << "a second peer is refused";
    auto stranger = make<TestEffect>();
    EXPECT_EQ(self->disconnect(stranger.get()), kResultFalse);
    // One reference is the test's and one is held by the connected effect; the refused stranger
    // changed nothing.
    EXPECT_EQ(peer->refCount(), 2);
    effect->terminate();
    EXPECT_EQ(effect->getPeer(), nullptr);
    EXPECT_EQ(peer->getPeer(), nullptr) << "terminate tells the peer to disconnect";
    EXPECT_EQ(peer->refCount(), 1);
    EXPECT_EQ(effect->refCount(), 1);
}

// One message and its expected outcome. Null and empty differ in both text fields: an empty text
// is still delivered, while a missing attribute makes notify fail without calling the hook.
struct NotifyCase {
    const char* name;
    const char* id;
    const char16_t* text; // null: no "Text" attribute
    tresult result;
    const char* received; // null: onTextMessage not called
};

// The ids one letter longer and cut short show that the whole id must match. The expected UTF-8
// for the non-ASCII text is split after \x9F because a hex escape takes every hex digit that
// follows it and would swallow the "e".
const NotifyCase kNotifyCases[] = {
    { "Text", "TextMessage", u"hello", kResultOk, "hello" },
    { "EmptyText", "TextMessage", u"", kResultOk, "" },
    { "NonAscii", "TextMessage", u"Gr\u00FC\u00DFe \u00E9", kResultOk,
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC3\xA9" },
    { "NoTextAttribute", "TextMessage", nullptr, kResultFalse, nullptr },
    { "OtherId", "TextMessages", u"hello", kResultFalse, nullptr },
    { "PrefixId", "Text", u"hello", kResultFalse, nullptr },
};

class NotifyTest : public ComponentTest, public ::testing::WithParamInterface<NotifyCase> { };

TEST_P(NotifyTest, TextMessagesReachTheHook)
{
    const NotifyCase& c = GetParam();
    auto message = textMessage(c.id, c.text);
    EXPECT_EQ(effect->notify(message.get()), c.result);
    if (c.received) {
        ASSERT_EQ(effect->texts.size(), 1u);
        EXPECT_EQ(effect->texts[0], c.received);
    } else {
        EXPECT_TRUE(effect->texts.empty());
    }
}

// The name field becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores; the same goes for the other case tables.
INSTANTIATE_TEST_SUITE_P(Cases, NotifyTest, ::testing::ValuesIn(kNotifyCases),
    [](const auto& info) { return std::string(info.param.name); });

// The id is checked before the attributes, so a foreign message costs no string read. A message
// with a null id counts as foreign, while a null message is an invalid argument.
TEST_F(ComponentTest, NotifyReadsNoAttributeOfOtherMessagesAndRefusesNull)
{
    EXPECT_EQ(effect->notify(nullptr), kInvalidArgument);
    auto other = make<CountingMessage>("Other");
    EXPECT_EQ(effect->notify(other.get()), kResultFalse);
    EXPECT_EQ(other->attributes->reads, 0);
    auto noId = make<CountingMessage>(nullptr);
    EXPECT_EQ(effect->notify(noId.get()), kResultFalse);
}

// Text too long for the buffer is still delivered and notify still returns kResultOk, so the
// receiver gets no sign that 173 of the 300 characters were lost.
TEST_F(ComponentTest, LongTextIsCutAtTheBufferTheHostFills)
{
    std::u16string longText(300, u'x');
    auto message = textMessage("TextMessage", longText.c_str());
    ASSERT_EQ(effect->notify(message.get()), kResultOk);
    ASSERT_EQ(effect->texts.size(), 1u);
    // 256 bytes offered to the host hold 127 characters and the terminator.
    EXPECT_EQ(effect->texts[0], std::string(127, 'x'));
}

// Follows a message from creation by the host to delivery at the peer. Creation needs a context
// that answers IHostApplication; posting needs a message and a connected peer.
TEST_F(ComponentTest, HostMessagesNeedTheHostApplication)
{
    EXPECT_EQ(effect->createHostMessage(), nullptr) << "no context";
    // Another effect serves as a context that is a valid object but not a host. It has to be
    // terminated before the real host can be set, since a second initialize is refused.
    auto notAHost = make<TestEffect>();
    effect->initialize(notAHost->unknown());
    EXPECT_EQ(effect->createHostMessage(), nullptr) << "a context without IHostApplication";
    effect->terminate();
    effect->initialize(context());
    IMessage* message = effect->createHostMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(host->messagesCreated(), 1);
    EXPECT_EQ(effect->postToPeer(message), kResultFalse) << "no peer";
    EXPECT_EQ(effect->postToPeer(nullptr), kResultFalse);
    auto peer = make<TestEffect>();
    // Connecting one way is enough for posting; the peer needs no link back.
    effect->connect(peer.get());
    message->setMessageID("TextMessage");
    message->getAttributes()->setString("Text", u"ping");
    EXPECT_EQ(effect->postToPeer(message), kResultOk);
    EXPECT_EQ(peer->texts, std::vector<std::string> { "ping" });
    // Posting leaves ownership with the caller, whose release is the last one.
    EXPECT_EQ(message->release(), 0u);
    effect->terminate();
}

// The two flags give the expected answer for each class, so one table shows which interfaces
// AudioEffect adds to Component and which neither of them has.
struct QueryCase {
    const char* name;
    IidWords iid;
    bool component; // answered by a plain Component
    bool effect; // answered by an AudioEffect
};

const QueryCase kQueries[] = {
    { "IComponent", iidWords(Iid::IComponent), true, true },
    { "IAudioProcessor", iidWords(Iid::IAudioProcessor), false, true },
    { "IPluginBase", iidWords(Iid::IPluginBase), true, true },
    { "IConnectionPoint", iidWords(Iid::IConnectionPoint), true, true },
    { "FUnknown", iidWords(Iid::FUnknown), true, true },
    { "IDependent", iidWords(Iid::IDependent), true, true },
    { "IEditController", iidWords(Iid::IEditController), false, false },
};

class QueryTest : public ::testing::TestWithParam<QueryCase> { };

// Runs one interface id against both classes. Success must add exactly one reference, which the
// check returns; refusal must clear the pointer and leave the count alone.
TEST_P(QueryTest, AnswersItsInterfacesWithAReference)
{
    const QueryCase& c = GetParam();
    TUID iid = QB_TUID_W(c.iid);
    auto check = [&](FObject* object, bool expected) {
        // Starts as a non-null value so that the null expected after a refusal must have been
        // written.
        void* obj = reinterpret_cast<void*>(1);
        tresult r = object->queryInterface(iid, &obj);
        if (!expected) {
            EXPECT_EQ(r, kNoInterface);
            EXPECT_EQ(obj, nullptr);
            EXPECT_EQ(object->refCount(), 1);
            return;
        }
        ASSERT_EQ(r, kResultOk);
        EXPECT_EQ(object->refCount(), 2);
        static_cast<FUnknown*>(obj)->release();
        EXPECT_EQ(object->refCount(), 1);
    };
    auto component = make<Component>();
    check(component.get(), c.component);
    auto effect = make<AudioEffect>();
    check(effect.get(), c.effect);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, QueryTest, ::testing::ValuesIn(kQueries),
    [](const auto& info) { return std::string(info.param.name); });

// Whichever interface is asked, the query for FUnknown must give the same pointer, since that is
// how COM-style objects are compared. The five references are the fixture's, the two interfaces
// and the two unknowns, all on one counter.
TEST_F(ComponentTest, InterfacePartsShareOneCountAndIdentity)
{
    auto comp = queryAs<IComponent>(effect.get());
    auto proc = queryAs<IAudioProcessor>(effect.get());
    ASSERT_TRUE(comp && proc);
    auto unknownA = queryAs<FUnknown>(comp.get());
    auto unknownB = queryAs<FUnknown>(proc.get());
    EXPECT_EQ(unknownA.get(), unknownB.get());
    EXPECT_EQ(effect->refCount(), 5);
}

// Sets up two audio inputs, one audio output and one event input, and leaves the event output list
// empty. Tests that append a bus rely on these positions: the next audio input gets index 2 and
// the next audio output index 1.
class BusTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(effect->createAudioInputBus(u"In", SpeakerArr::kStereo), nullptr);
        ASSERT_NE(effect->createAudioInputBus(u"Side", SpeakerArr::kMono, kAux, 0), nullptr);
        ASSERT_NE(effect->createAudioOutputBus(u"Out", SpeakerArr::kStereo), nullptr);
        ASSERT_NE(effect->createEventInputBus(u"Notes", 16), nullptr);
    }
};

// A bus is addressed by media type, direction and position in that list. An unknown media type has
// no buses, so its count is 0 and its info query fails.
TEST_F(BusTest, CountsAndInfoPerList)
{
    EXPECT_EQ(effect->getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(effect->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(effect->getBusCount(kEvent, kOutput), 0);
    EXPECT_EQ(effect->getBusCount(2, kInput), 0);
    EXPECT_EQ(effect->getBusCount(kAudio, 7), 1) << "any direction but 0 is output";

    BusInfo info {};
    ASSERT_EQ(effect->getBusInfo(kAudio, kInput, 1, info), kResultOk);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, kInput);
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(std::u16string(info.name), u"Side");
    EXPECT_EQ(info.busType, kAux);
    // The zero flags passed when this bus was created are kept; the event bus, created without
    // flags, reports kDefaultActive.
    EXPECT_EQ(info.flags, 0u);

    ASSERT_EQ(effect->getBusInfo(kEvent, kInput, 0, info), kResultOk);
    EXPECT_EQ(info.mediaType, kEvent);
    EXPECT_EQ(info.channelCount, 16);
    EXPECT_EQ(info.flags, uint32(BusInfo::kDefaultActive));

    BusInfo untouched;
    // A recognisable pattern, so that any byte written by a refused query shows up in the
    // comparison.
    std::memset(&untouched, 0xAB, sizeof untouched);
    BusInfo probe = untouched;
    EXPECT_EQ(effect->getBusInfo(kAudio, kInput, 5, probe), kResultFalse);
    EXPECT_EQ(effect->getBusInfo(2, kInput, 0, probe), kResultFalse);
    EXPECT_EQ(std::memcmp(&probe, &untouched, sizeof probe), 0) << "a refused query leaves the record alone";
}

// The 200 characters are cut to 127 plus a terminator. The record is filled with 0xFF first, so
// the terminator must come from the query and not from memory that happened to be zero.
TEST_F(BusTest, LongNamesAreCutAndTerminated)
{
    std::u16string name(200, u'n');
    effect->createAudioOutputBus(name.c_str(), SpeakerArr::kStereo);
    BusInfo info;
    std::memset(&info, 0xFF, sizeof info);
    ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 1, info), kResultOk);
    EXPECT_EQ(std::u16string(info.name), std::u16string(127, u'n'));
}

// The bus starts inactive and changes when activateBus names it; an index past the end or an
// unknown media type is refused.
TEST_F(BusTest, ActivationIsStoredOnTheBus)
{
    EXPECT_FALSE(effect->getAudioInputBus(0)->isActive());
    EXPECT_EQ(effect->activateBus(kAudio, kInput, 0, true), kResultOk);
    EXPECT_TRUE(effect->getAudioInputBus(0)->isActive());
    EXPECT_EQ(effect->activateBus(kAudio, kInput, 9, true), kResultFalse);
    EXPECT_EQ(effect->activateBus(5, kInput, 0, true), kResultFalse);
}

// Arrangements offered to the buses, followed by what the three audio buses must hold afterwards.
// The buses start as stereo and mono inputs and a stereo output.
struct ArrangementCase {
    const char* name;
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    SpeakerArrangement in0, in1, out0;
};

// A bus without a counterpart keeps its arrangement: "FirstOnly" changes input 0 and leaves input
// 1 at mono. Extra entries are dropped: of 1, 2, 4 and 8, the two inputs take 1 and 2.
const ArrangementCase kArrangements[] = {
    { "NoneGiven", {}, {}, SpeakerArr::kStereo, SpeakerArr::kMono, SpeakerArr::kStereo },
    { "FirstOnly", { SpeakerArr::kMono }, {}, SpeakerArr::kMono, SpeakerArr::kMono, SpeakerArr::kStereo },
    { "All", { 63, 3 }, { 7 }, 63, 3, 7 },
    { "SurplusIgnored", { 1, 2, 4, 8 }, { 3, 12 }, 1, 2, 3 },
};

class ArrangementTest : public BusTest, public ::testing::WithParamInterface<ArrangementCase> { };

TEST_P(ArrangementTest, NthAudioBusTakesTheNthArrangement)
{
    const ArrangementCase& c = GetParam();
    // Copied because the call takes pointers to non-const arrays and the test parameter is const.
    auto in = c.inputs;
    auto out = c.outputs;
    EXPECT_EQ(
        effect->setBusArrangements(in.data(), int32(in.size()), out.data(), int32(out.size())), kResultOk);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(effect->getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_EQ(arr, c.in0);
    ASSERT_EQ(effect->getBusArrangement(kInput, 1, arr), kResultOk);
    EXPECT_EQ(arr, c.in1);
    ASSERT_EQ(effect->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, c.out0);
    BusInfo info {};
    effect->getBusInfo(kAudio, kInput, 0, info);
    // Each set bit is one speaker and so one channel: 63 has six bits and gives 6 channels, though
    // the bus was created as stereo.
    EXPECT_EQ(info.channelCount, std::popcount(c.in0)) << "the channel count follows the arrangement";
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrangementTest, ::testing::ValuesIn(kArrangements),
    [](const auto& info) { return std::string(info.param.name); });

// The input list becomes In, Side, Odd, Last. Values 1, 2 and 4 go to the three audio buses, so
// the third lands on Last at index 3. Queries count positions in the whole list, event bus
// included, which is why index 2 exists but has no arrangement.
TEST_F(BusTest, ArrangementsSkipBusesThatAreNotAudioBuses)
{
    // An event bus placed in an audio list does not take an arrangement slot.
    effect->getBusList(kAudio, kInput)->append(new EventBus(u"Odd", kMain, 0, 1));
    effect->getBusList(kAudio, kInput)->append(new AudioBus(u"Last", kMain, 0, SpeakerArr::kStereo));
    SpeakerArrangement in[] = { 1, 2, 4 };
    effect->setBusArrangements(in, 3, nullptr, 0);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(effect->getBusArrangement(kInput, 2, arr), kResultFalse) << "not an audio bus";
    ASSERT_EQ(effect->getBusArrangement(kInput, 3, arr), kResultOk);
    EXPECT_EQ(arr, 4u);
    EXPECT_EQ(effect->getAudioInputBus(2), nullptr);
}

// The count of 2 is the list's reference and the test's. After terminate the test's is the only
// one left, so a bus held elsewhere outlives the component, and all four lists are empty.
TEST_F(BusTest, TerminateReleasesEveryBus)
{
    IPtr<Bus> held = effect->getAudioInputBus(0);
    EXPECT_EQ(held->refCount(), 2);
    effect->terminate();
    EXPECT_EQ(held->refCount(), 1);
    for (MediaType t : { kAudio, kEvent })
        for (BusDirection d : { kInput, kOutput })
            EXPECT_EQ(effect->getBusCount(t, d), 0);
}

// Without a controller class the query fails, so a caller has to check the result before using the
// id.
TEST_F(ComponentTest, ControllerClassIdOnlyWhenSet)
{
    TUID cid {};
    EXPECT_EQ(effect->getControllerClassId(cid), kResultFalse);
    effect->setControllerClass(FUID(1, 2, 3, 4));
    ASSERT_EQ(effect->getControllerClassId(cid), kResultOk);
    EXPECT_TRUE(FUID(1, 2, 3, 4) == cid);
}

// A refused set-up must not be stored in part: rate, block size and mode are all still the
// defaults after the 64-bit attempt, though just its sample size was unacceptable. The same values
// with 32-bit samples are then taken over whole.
TEST_F(ComponentTest, SetupRefusesSixtyFourBitSamplesAndKeepsTheOldSetup)
{
    EXPECT_EQ(effect->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(effect->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup wide { kOffline, kSample64, 256, 96000.0 };
    EXPECT_EQ(effect->setupProcessing(wide), kResultFalse);
    EXPECT_EQ(effect->getProcessSetup().sampleRate, 44100.0);
    EXPECT_EQ(effect->getProcessSetup().maxSamplesPerBlock, 1024);
    EXPECT_EQ(effect->getProcessSetup().processMode, kRealtime);
    ProcessSetup narrow { kOffline, kSample32, 256, 96000.0 };
    ASSERT_EQ(effect->setupProcessing(narrow), kResultOk);
    EXPECT_EQ(std::memcmp(&effect->getProcessSetup(), &narrow, sizeof narrow), 0);
}

// setupProcessing asks the virtual check instead of testing the size itself, so a subclass gains
// 64-bit set-up by overriding that one method.
TEST_F(ComponentTest, SetupAsksTheOverridableSampleSizeCheck)
{
    class WideEffect : public AudioEffect {
    public:
        tresult canProcessSampleSize(int32) override { return kResultTrue; }
    };
    auto wide = make<WideEffect>();
    ProcessSetup setup { kRealtime, kSample64, 64, 48000.0 };
    EXPECT_EQ(wide->setupProcessing(setup), kResultOk);
    EXPECT_EQ(wide->getProcessSetup().symbolicSampleSize, kSample64);
}

// Pins what an effect answers when a subclass overrides nothing. Activation succeeds, while
// processing, state, routing and I/O mode report kNotImplemented, so a host can tell an absent
// feature from a failed one.
TEST_F(ComponentTest, DefaultsOfTheNeutralOperations)
{
    RoutingInfo a {}, b {};
    EXPECT_EQ(effect->setIoMode(0), kNotImplemented);
    EXPECT_EQ(effect->getRoutingInfo(a, b), kNotImplemented);
    EXPECT_EQ(effect->setState(nullptr), kNotImplemented);
    EXPECT_EQ(effect->getState(nullptr), kNotImplemented);
    EXPECT_EQ(effect->setActive(true), kResultOk);
    EXPECT_EQ(effect->setProcessing(true), kNotImplemented);
    ProcessData data {};
    EXPECT_EQ(effect->process(data), kNotImplemented);
    EXPECT_EQ(effect->getLatencySamples(), 0u);
    EXPECT_EQ(effect->getTailSamples(), 0u);
    // The kind check matches ancestors by name. The class name reads "AudioEffect" although the
    // object is a TestEffect, because TestEffect doesn't override it.
    EXPECT_TRUE(effect->isKindOf("Component"));
    EXPECT_TRUE(effect->isKindOf("ComponentBase"));
    EXPECT_STREQ(effect->className(), "AudioEffect");
}

// One lookup and its expected text; withSpeakers chooses between the arrangement's name and its
// speaker list.
struct SpeakerCase {
    const char* name;
    SpeakerArrangement arrangement;
    bool withSpeakers;
    const char* text;
};

// Masks 311 and 259 both have bit 8 set; it reads "Cs" in the first, where bit 4 is set as well,
// and "S" in the second. Mask 2 is a real speaker but has no row, so both forms are empty. The
// proximity mask reaches bits 31 and 32, which a 32-bit mask would lose.
const SpeakerCase kSpeakerCases[] = {
    { "StereoName", 3, false, "Stereo" },
    { "StereoSpeakers", 3, true, "L R" },
    { "SixCineSpeakers", 311, true, "L R C Ls Rs Cs" },
    { "NotInTable", 2, false, "" },
    { "NotInTableSpeakers", 2, true, "" },
    { "SurroundWithoutLsKeepsS", 259, true, "L R S" },
    { "FiveOne", 63, true, "L R C LFE Ls Rs" },
    { "Mono", 524288, true, "M" },
    { "BFormat", 15728640, true, "W X Y Z" },
    { "Proximity", 6442451007, false, "7.1 Proximity" },
    { "ProximitySpeakers", 6442451007, true, "L R C LFE Ls Rs Pl Pr" },
    { "TwentyTwoTwo", 1929904127, false, "22.2" },
};

class SpeakerNameTest : public ::testing::TestWithParam<SpeakerCase> { };

// Compares text rather than pointers, since names and speaker lists come from different storage.
TEST_P(SpeakerNameTest, NamesTheArrangement)
{
    const SpeakerCase& c = GetParam();
    EXPECT_STREQ(getSpeakerArrangementName(c.arrangement, c.withSpeakers), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeakerNameTest, ::testing::ValuesIn(kSpeakerCases),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the table against itself: a list has one more word than it has spaces, and that must
// equal the set bits, as with 3, "L R", two words. A row using a bit beyond the speaker names
// would lose a word and fail here. Adding a row means changing the count here as well as the
// static_assert beside the table.
TEST(SpeakerNames, EveryRowNamesOneSpeakerPerBit)
{
    ASSERT_EQ(speakerArrangementCount(), 47);
    for (int32 i = 0; i < speakerArrangementCount(); ++i) {
        SpeakerArrangement mask = speakerArrangementAt(i);
        std::string speakers = getSpeakerArrangementName(mask, true);
        EXPECT_STRNE(getSpeakerArrangementName(mask, false), "") << mask;
        int words = speakers.empty() ? 0 : 1 + int(std::count(speakers.begin(), speakers.end(), ' '));
        EXPECT_EQ(words, std::popcount(mask)) << mask << " " << speakers;
    }
}

} // namespace
