// The test host's own objects: streams with faults, attribute lists, parameter queues and
// the run loop's timing.

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/base/IPtr.h"
#include "testhost/ComponentHandler.h"
#include "testhost/HostApplication.h"
#include "testhost/MemoryStream.h"
#include "testhost/ProcessData.h"
#include "testhost/RunLoop.h"
#include "testhost/testsupport/FaultyStream.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;

// Checks the host-side objects on their own, with no plug-in loaded, so that a failure in a
// plug-in test can be told from one in the host. Each test makes its object, pushes it to a limit
// such as a full queue, a short stream or a late timer, and then checks that what was stored
// before is still intact. Copying matters throughout: callers change their buffers after handing
// them over and the stored value must not follow. Reference counts are compared with exact numbers
// to show who still holds an object.
TEST(FaultyStreamTest, LimitsCutReadsAndWritesShort)
{
    auto stream = make<qb::test::FaultyStream>();
    char data[10] = "abcdefghi";
    int32 done = -1;
    stream->limitWrites(4);
    // Four of the six bytes are taken and reported although the call fails. The next write finds
    // the limit used up and stores nothing.
    EXPECT_EQ(stream->write(data, 6, &done), kResultFalse);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(stream->write(data, 1, &done), kResultFalse);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(stream->bytes().size(), 4u);

    stream->rewind();
    char out[10] = {};
    // Running out of data gives kResultOk with a short count, while a read limit gives
    // kResultFalse. A reader therefore has to compare the count with what it asked for, as the
    // result alone does not show a truncated stream.
    EXPECT_EQ(stream->read(out, 10, &done), kResultOk) << "the end of the data is no fault";
    EXPECT_EQ(done, 4);
    stream->rewind();
    stream->limitReads(3);
    EXPECT_EQ(stream->read(out, 4, &done), kResultFalse);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(stream->read(nullptr, 1, nullptr), kInvalidArgument);
}

TEST(FaultyStreamTest, SeekModesAndRefusal)
{
    auto stream = make<qb::test::FaultyStream>(std::vector<uint8>(8, 1));
    int64 pos = -1;
    EXPECT_EQ(stream->seek(3, IBStream::kIBSeekSet, &pos), kResultOk);
    EXPECT_EQ(pos, 3);
    // Positions on the eight bytes: 3 from the start, 3 + 2 = 5 from the current position, 8 - 2 =
    // 6 from the end.
    EXPECT_EQ(stream->seek(2, IBStream::kIBSeekCur, &pos), kResultOk);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(stream->seek(-2, IBStream::kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 6);
    // 6 - 7 would land at -1. This refusal and the next two must leave the position at 6, which
    // tell confirms at the end, even while seeks are refused.
    EXPECT_EQ(stream->seek(-7, IBStream::kIBSeekCur, &pos), kInvalidArgument);
    EXPECT_EQ(stream->seek(0, 9, &pos), kInvalidArgument);
    EXPECT_EQ(stream->seek(int64(1) << 40, IBStream::kIBSeekSet, &pos), kInvalidArgument);
    stream->refuseSeeks(true);
    EXPECT_EQ(stream->seek(0, IBStream::kIBSeekSet, &pos), kResultFalse);
    EXPECT_EQ(stream->tell(&pos), kResultOk);
    EXPECT_EQ(pos, 6);
}

TEST(HostMessageTest, AttributesAreCopiedAndStringsCutToTheCallersSize)
{
    auto host = make<HostApplication>();
    TUID cid, iid;
    // A TUID is an array and cannot be assigned, so its 16 bytes are copied.
    std::memcpy(cid, IMessage::iid, 16);
    std::memcpy(iid, IMessage::iid, 16);
    IMessage* message = nullptr;
    ASSERT_EQ(host->createInstance(cid, iid, reinterpret_cast<void**>(&message)), kResultOk);
    IAttributeList* list = message->getAttributes();
    char16_t text[] = u"abcdef";
    list->setString("Text", text);
    // Changing the caller's buffer after the call shows whether the list kept a copy or only the
    // pointer.
    text[0] = u'X';
    char16 out[4];
    // The size is in bytes: 8 bytes are four char16 units, three for text and one for the
    // terminator, so "abcdef" comes back as "abc". A size of 0 has no room even for the terminator
    // and is refused.
    ASSERT_EQ(list->getString("Text", out, sizeof out), kResultOk);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(list->getString("Text", out, 0), kInvalidArgument);
    int64 number = 0;
    EXPECT_EQ(list->getInt("Text", number), kResultFalse) << "a string is no integer";
    uint8 pointer[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    list->setBinary("Ptr4", pointer, 8);
    pointer[0] = 9;
    const void* data = nullptr;
    uint32 size = 0;
    ASSERT_EQ(list->getBinary("Ptr4", data, size), kResultOk);
    EXPECT_EQ(size, 8u);
    // Still 1 although the caller's array now starts with 9.
    EXPECT_EQ(static_cast<const uint8*>(data)[0], 1);
    EXPECT_EQ(message->getMessageID(), nullptr);
    message->setMessageID("Active");
    EXPECT_STREQ(message->getMessageID(), "Active");
    // The count reaches 0 without a release of the list, so getAttributes lends its pointer and
    // adds no reference for the caller.
    EXPECT_EQ(message->release(), 0u);
    std::memcpy(cid, IHostApplication::iid, 16);
    void* none = nullptr;
    EXPECT_EQ(host->createInstance(cid, iid, &none), kResultFalse);
}

TEST(ParameterChangesTest, QueuesKeepPointsOrderedAndRefuseWhenFull)
{
    // Room for two parameters with three points each.
    auto changes = make<ParameterChanges>(2, 3);
    EXPECT_TRUE(changes->add(7, 100, 0.5));
    EXPECT_TRUE(changes->add(7, 10, 0.1));
    EXPECT_TRUE(changes->add(7, 100, 0.6)) << "same offset replaces";
    EXPECT_TRUE(changes->add(8, 0, 1.0));
    EXPECT_FALSE(changes->add(9, 0, 1.0)) << "no third queue";
    IParamValueQueue* q = changes->getParameterData(0);
    ASSERT_NE(q, nullptr);
    // Parameter 7 was given offsets 100, 10 and 100 again. The replaced point does not count, so
    // the queue holds 10 with 0.1 and 100 with 0.6, sorted by offset and not by arrival.
    ASSERT_EQ(q->getPointCount(), 2);
    int32 offset = 0;
    double value = 0;
    q->getPoint(0, offset, value);
    EXPECT_EQ(offset, 10);
    q->getPoint(1, offset, value);
    EXPECT_EQ(value, 0.6);
    // Offset 50 fills the third and last place, so offset 60 is refused.
    EXPECT_TRUE(changes->add(7, 50, 0.2));
    EXPECT_FALSE(changes->add(7, 60, 0.2)) << "no fourth point";
    EXPECT_EQ(changes->getParameterData(2), nullptr);
    changes->clear();
    EXPECT_EQ(changes->getParameterCount(), 0);
}

TEST(EventListTest, KeepsEventsByCopyUpToItsCapacity)
{
    auto events = make<EventList>(2);
    Event e {};
    e.type = Event::kNoteOnEvent;
    e.noteOn.pitch = 60;
    EXPECT_EQ(events->addEvent(e), kResultOk);
    // The same Event is reused for the second note. The first must still read 60 afterwards.
    e.noteOn.pitch = 61;
    EXPECT_EQ(events->addEvent(e), kResultOk);
    EXPECT_EQ(events->addEvent(e), kResultFalse);
    Event out {};
    ASSERT_EQ(events->getEvent(0, out), kResultOk);
    EXPECT_EQ(out.noteOn.pitch, 60);
    EXPECT_EQ(events->getEvent(2, out), kResultFalse);
    events->clear();
    EXPECT_EQ(events->getEventCount(), 0);
}

// Counts its ticks. HostObject supplies the reference count that the test reads.
class Counter : public HostObject<ITimerHandler> {
public:
    void onTimer() override { ++ticks; }
    int ticks = 0;
};

TEST(RunLoopTest, ALateTimerTicksOnceAndDuplicatesAreRefused)
{
    ManualClock clock;
    auto loop = make<RunLoop>(clock);
    auto counter = make<Counter>();
    ASSERT_EQ(loop->registerTimer(counter.get(), 10), kResultOk);
    EXPECT_EQ(loop->registerTimer(counter.get(), 10), kInvalidArgument);
    EXPECT_EQ(loop->registerTimer(nullptr, 10), kInvalidArgument);
    // One reference is the test's and one the loop's. The refused duplicate must not have added a
    // third.
    EXPECT_EQ(counter->refCount(), 2u);
    // This only moves the time; nothing ticks until runDue. Periods missed in between are dropped,
    // so the later advance to 65 brings one more tick and not a backlog.
    clock.advance(55);
    EXPECT_EQ(loop->runDue(), 1) << "late by five periods, ticks once";
    EXPECT_EQ(loop->advance(clock, 10), 1);
    EXPECT_EQ(counter->ticks, 2);
    EXPECT_EQ(loop->unregisterTimer(counter.get()), kResultOk);
    EXPECT_EQ(loop->unregisterTimer(counter.get()), kResultFalse);
    EXPECT_EQ(counter->refCount(), 1u);
}

TEST(ComponentHandlerTest, RecordsRestartsDirtyAndOpenEdits)
{
    auto handler = make<ComponentHandler>();
    handler->restartComponent(kParamValuesChanged);
    handler->restartComponent(kLatencyChanged);
    // The flags of separate restart calls, 4 and 8, add up instead of the last one replacing the
    // first.
    EXPECT_EQ(handler->restartFlags(), kParamValuesChanged | kLatencyChanged);
    handler->beginEdit(3);
    // No endEdit follows, so the edit stays open.
    EXPECT_EQ(handler->openEdits(), 1);
    handler->performEdit(3, 0.25);
    handler->setDirty(true);
    EXPECT_TRUE(handler->dirty());
    EXPECT_EQ(handler->describe(), "restart 4\nrestart 8\nbegin 3\nperform 3 0.250000\ndirty 1\n");
    // Built with both options off, the handler must deny the two optional interfaces and still
    // offer the basic one.
    auto plain = make<ComponentHandler>(false, false);
    void* obj = nullptr;
    EXPECT_EQ(plain->queryInterface(IComponentHandler2::iid, &obj), kNoInterface);
    EXPECT_EQ(plain->queryInterface(IUnitHandler::iid, &obj), kNoInterface);
    ASSERT_EQ(plain->queryInterface(IComponentHandler::iid, &obj), kResultOk);
    // A successful queryInterface added a reference, which is given back here.
    static_cast<FUnknown*>(obj)->release();
}

} // namespace
