// What clients rely on of a memory server, as one table run against the clients' recording
// fake and against the real server object (over a recording device side): the fake is only
// as good as its agreement with the real one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "com/ComTestHooks.h"
#include "com/testsupport/StubUnknown.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "memapi/testsupport/FakeMemApi.h"

namespace {

using qb::test::FakeMemApi;
using qb::test::FakeParameter;
using qb::test::fakeParameterTable;

// Picks the implementation a row runs against. The suite at the end of the table pairs both values
// with each row, makeServer turns the value into an initialized object, and the row sees nothing
// but the IQBMemAPI pointer, so it cannot tell which one it got.
enum class Server { Fake, Real };

// Hands the caller one reference, which the caller must release. Initialization is checked with
// EXPECT, so a failure is recorded but the object is still returned and can still be released.
IQBMemAPI* makeServer(Server kind)
{
    if (kind == Server::Fake) {
        FakeMemApi* fake = FakeMemApi::create();
        EXPECT_EQ(fake->initialize(), S_OK);
        return fake;
    }
    // The factory passed here supplies the device side of the real object, which is why rows can
    // expect openDevice to succeed with no device plugged in.
    auto* server = new qb::mem::MemAPI(qb::test::FakeModelService::create);
    EXPECT_EQ(server->initialize(), S_OK);
    return server;
}

// A memory observer that records its calls and can run an action inside them.
class Observer final : public qb::test::CountedUnknown<IMemObserver, IMeterObserver> {
public:
    // Runs on whatever thread delivers the change. The fields are plain and unlocked, so a test
    // whose calls come from another thread must wait for that thread before reading them.
    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t* text) override
    {
        // The text form lets a test compare a whole call sequence at once: address 29, channel 2,
        // value 120 becomes "29/2=120".
        calls.push_back(
            std::to_string(address) + "/" + std::to_string(channel) + "=" + std::to_string(value));
        // The two flags latch in opposite directions: sawText turns true at the first non-empty
        // text and stays so, while sameThread turns false at the first call from a thread other
        // than writer and stays so.
        sawText = sawText || (text != nullptr && text[0] != 0);
        sameThread = sameThread && std::this_thread::get_id() == writer;
        // The action runs after the call is recorded and before the callback returns, so whatever
        // it does happens inside the server's notification.
        if (inside)
            inside();
        return S_OK;
    }
    // Present so that the same counted class can also be registered as a meter observer and its
    // reference count checked; the values are ignored.
    HRESULT onMeterValues(const int32_t*, uint32_t) override { return S_OK; }
    std::vector<std::string> calls;
    bool sawText = false;
    bool sameThread = true;
    // Defaults to the thread that constructs the observer, which in the table rows is also the
    // thread that writes. A test that expects calls from elsewhere overwrites it.
    std::thread::id writer = std::this_thread::get_id();
    std::function<void()> inside;
};

// Takes over a text returned by the server: the copy has to be made before the block is freed. A
// null text gives an empty string, and CoTaskMemFree accepts null.
std::u16string takeText(char16_t* text)
{
    std::u16string s = text ? text : u"";
    CoTaskMemFree(text);
    return s;
}

// One behaviour to check. The name becomes part of the gtest name, so it must be unique in the
// table and use only letters, digits and underscores. The check borrows the server: it must give
// back the references it takes itself, but not the one it was handed.
struct Row {
    const char* name;
    std::function<void(IQBMemAPI*)> check;
};

// Each row gets a server of its own, so rows may assume default values and do not depend on their
// order. The literals rest on the parameter table: address 29 has channels 0 to 3, range 0 to 200
// and default 100, and address 30 has the range 57 to 283.
const Row kRows[] = {
    { "RangesDefaultsAndChannelsOfTheTable",
        [](IQBMemAPI* s) {
            // The expected figures come from the fake's own table, so on the real server this loop
            // compares the two parameter tables entry by entry.
            for (const FakeParameter& p : fakeParameterTable()) {
                SCOPED_TRACE(p.address);
                int32_t min = -1, max = -1, isSigned = -1, def = -1, value = -1;
                ASSERT_EQ(s->getRange(p.address, &min, &max, &isSigned), S_OK);
                EXPECT_EQ(min, p.min);
                EXPECT_EQ(max, p.max);
                EXPECT_EQ(isSigned, p.isSigned);
                ASSERT_EQ(s->getDefaultValue(p.address, &def, &isSigned, 0), S_OK);
                EXPECT_EQ(def, p.defaultValue);
                EXPECT_EQ(s->getValue(p.address, 0, &value, 0), S_OK);
                EXPECT_EQ(value, p.defaultValue) << "a new object holds the defaults";
                // The channel count is used as a bound on both sides: with 4 channels, channel 3
                // must be readable and channel 4 must be refused. The cast is there because the
                // subtraction yields an int.
                EXPECT_EQ(s->getValue(p.address, uint16_t(p.channels - 1), &value, 0), S_OK);
                EXPECT_EQ(s->getValue(p.address, p.channels, &value, 0), E_FAIL);
            }
        } },
    { "AddressesFrom163AreRefused",
        [](IQBMemAPI* s) {
            int32_t v = 0, min = 0, max = 0, sg = 0;
            char16_t* text = nullptr;
            EXPECT_EQ(s->getValue(163, 0, &v, 0), E_FAIL);
            EXPECT_EQ(s->setValue(163, 0, 1, 0, 0, true), E_FAIL);
            EXPECT_EQ(s->setValue(164, 0, 1, 0, 0, true), E_FAIL);
            EXPECT_EQ(s->getRange(163, &min, &max, &sg), E_FAIL);
            EXPECT_EQ(s->getDefaultValue(163, &v, &sg, 0), E_FAIL);
            EXPECT_EQ(s->getValueText(163, 0, 0, &text), E_FAIL);
            EXPECT_EQ(text, nullptr);
        } },
    { "NullOutputsAreRefused",
        [](IQBMemAPI* s) {
            int32_t v = 0, sg = 0;
            // The error codes differ on purpose of this check: getValue answers a null output with
            // E_FAIL, the calls below with E_POINTER. A client comparing exact codes depends on
            // the difference.
            EXPECT_EQ(s->getValue(29, 0, nullptr, 0), E_FAIL);
            EXPECT_EQ(s->getRange(29, nullptr, &v, &sg), E_POINTER);
            EXPECT_EQ(s->getDefaultValue(29, nullptr, &sg, 0), E_POINTER);
            EXPECT_EQ(s->getValueText(29, 0, 100, nullptr), E_POINTER);
            EXPECT_EQ(s->getValueFromText(29, 0, u"1", nullptr), E_POINTER);
            EXPECT_EQ(s->getValueFromText(29, 0, nullptr, &v), E_POINTER);
        } },
    { "WritesAreReadBackClampedToTheRange",
        [](IQBMemAPI* s) {
            int32_t v = 0;
            EXPECT_EQ(s->setValue(29, 1, 150, 0, 0, false), S_OK);
            EXPECT_EQ(s->getValue(29, 1, &v, 0), S_OK);
            EXPECT_EQ(v, 150);
            EXPECT_EQ(s->getValue(29, 0, &v, 0), S_OK);
            EXPECT_EQ(v, 100) << "another channel keeps its value";
            // An out-of-range write succeeds and stores the nearest bound: 500 becomes 200 here,
            // and below 0 becomes 57 at address 30. The return code therefore does not tell a
            // client that its value was altered.
            EXPECT_EQ(s->setValue(29, 1, 500, 0, 0, false), S_OK);
            EXPECT_EQ(s->getValue(29, 1, &v, 0), S_OK);
            EXPECT_EQ(v, 200);
            EXPECT_EQ(s->setValue(30, 3, 0, 0, 0, false), S_OK);
            EXPECT_EQ(s->getValue(30, 3, &v, 0), S_OK);
            EXPECT_EQ(v, 57);
        } },
    { "ObserversAreCalledInsideTheWriteOnTheWritersThread",
        [](IQBMemAPI* s) {
            Observer o;
            EXPECT_EQ(s->addObserver(29, 2, &o), S_OK);
            EXPECT_EQ(o.refs, 1u) << "a registration holds a reference";
            // Inside the callback the same object may be read again (re-entrant lock).
            int32_t inner = -1;
            // Reading 120 from inside the callback shows that the value is stored before observers
            // are told, and that the read does not block on the write still in progress.
            o.inside = [&] { s->getValue(29, 2, &inner, 0); };
            s->setValue(29, 2, 120, 0, 0, false);
            EXPECT_EQ(o.calls, std::vector<std::string> { "29/2=120" });
            EXPECT_EQ(inner, 120);
            EXPECT_TRUE(o.sawText);
            EXPECT_TRUE(o.sameThread);
            s->setValue(29, 1, 10, 0, 0, false);
            s->setValue(28, 2, 1, 0, 0, false);
            EXPECT_EQ(o.calls.size(), 1u) << "other keys are not reported";
            o.inside = nullptr;
            // Registrations are not merged: the write of 121 raises the call count from 1 to 3.
            // Each removal takes back one registration, so two are needed before the reference
            // count is 0 again.
            EXPECT_EQ(s->addObserver(29, 2, &o), S_OK);
            s->setValue(29, 2, 121, 0, 0, false);
            EXPECT_EQ(o.calls.size(), 3u) << "registered twice, called twice";
            EXPECT_EQ(s->removeObserver(29, 2, &o), S_OK);
            EXPECT_EQ(s->removeObserver(29, 2, &o), S_OK);
            EXPECT_EQ(o.refs, 0u);
            s->setValue(29, 2, 122, 0, 0, false);
            EXPECT_EQ(o.calls.size(), 3u);
            EXPECT_EQ(s->removeObserver(41, 3, &o), E_FAIL) << "a key never registered";
        } },
    { "OnlyForcedWritesOfTheSameValueNotify",
        [](IQBMemAPI* s) {
            Observer o;
            EXPECT_EQ(s->addObserver(30, 1, &o), S_OK);
            s->setValue(30, 1, 200, 0, 0, false);
            s->setValue(30, 1, 200, 0, 0, false);
            EXPECT_EQ(o.calls.size(), 1u) << "an unchanged value is no change";
            // The force flag is what makes the third write of 200 notify. The second, identical
            // but unforced, left the count at 1.
            s->setValue(30, 1, 200, 0, FakeMemApi::kForce, false);
            EXPECT_EQ(o.calls, (std::vector<std::string> { "30/1=200", "30/1=200" }));
            EXPECT_EQ(s->removeObserver(30, 1, &o), S_OK);
        } },
    { "TextsAreTaskAllocatedAndParseBack",
        [](IQBMemAPI* s) {
            for (const FakeParameter& p : fakeParameterTable()) {
                for (int32_t value : { p.min, p.defaultValue, p.max }) {
                    SCOPED_TRACE(std::to_string(p.address) + " " + std::to_string(value));
                    // Sampled anew for each text, so the two comparisons below show that exactly
                    // one block is handed out and that freeing it brings the count back.
                    const int64_t before = CoTaskMemLiveBlocks();
                    char16_t* text = nullptr;
                    ASSERT_EQ(s->getValueText(p.address, 0, value, &text), S_OK);
                    ASSERT_NE(text, nullptr);
                    EXPECT_EQ(CoTaskMemLiveBlocks(), before + 1);
                    const std::u16string shown = takeText(text);
                    EXPECT_EQ(CoTaskMemLiveBlocks(), before);
                    EXPECT_FALSE(shown.empty());
                    int32_t back = -999;
                    // The shown text must parse to the exact number it came from, at the lower
                    // bound, the default and the upper bound. A format that rounds two
                    // neighbouring values to one text could fail here.
                    EXPECT_EQ(s->getValueFromText(p.address, 0, shown.c_str(), &back), S_OK);
                    EXPECT_EQ(back, value);
                }
            }
            // Starts as a non-null dummy so that the null seen afterwards must have been written
            // by the failing call. A caller can then free the output without looking at the
            // result. 201 is the first value above the range.
            char16_t* text = reinterpret_cast<char16_t*>(1);
            EXPECT_EQ(s->getValueText(29, 0, 201, &text), E_FAIL) << "outside the range";
            EXPECT_EQ(text, nullptr);
            int32_t v = 0;
            EXPECT_EQ(s->getValueFromText(29, 0, u"zz", &v), E_FAIL);
        } },
    { "ModelServiceIsTheSameObject",
        [](IQBMemAPI* s) {
            IModelService* service = nullptr;
            ASSERT_EQ(s->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&service)), S_OK);
            IQBMemAPI* back = nullptr;
            // Both interfaces must lead back to the identical pointer. Each QueryInterface adds a
            // reference, so back and service are released in this row; otherwise the suite's own
            // Release would not be the last.
            ASSERT_EQ(service->QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&back)), S_OK);
            EXPECT_EQ(back, s);
            back->Release();
            Observer meters;
            EXPECT_EQ(service->addMeterObserver(&meters), S_OK);
            // Since no reference is held, the observer must be removed before it goes out of
            // scope, or the server would be left with a dangling pointer.
            EXPECT_EQ(meters.refs, 0u) << "meter observers are not counted";
            EXPECT_EQ(service->removeMeterObserver(&meters), S_OK);
            service->Release();
        } },
    { "DeviceIsOpenOnlyAfterOpening",
        [](IQBMemAPI* s) {
            // Here 1 is S_FALSE and 0 is S_OK. Both count as success codes, so the SUCCEEDED macro
            // cannot tell open from closed.
            EXPECT_EQ(s->isDeviceOpen(), 1);
            EXPECT_EQ(s->openDevice(), S_OK);
            EXPECT_EQ(s->isDeviceOpen(), 0);
            s->closeDevice();
            EXPECT_EQ(s->isDeviceOpen(), 1);
        } },
    { "MetersStartOnceTheDeviceIsOpen",
        [](IQBMemAPI* s) {
            IModelService* service = nullptr;
            ASSERT_EQ(s->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&service)), S_OK);
            EXPECT_EQ(s->openDevice(), S_OK);
            EXPECT_EQ(service->startMeters(), S_OK);
            s->closeDevice();
            service->Release();
        } },
    { "InitialValuesStayTheDefaults",
        [](IQBMemAPI* s) {
            int32_t v = -1;
            EXPECT_EQ(s->setValue(29, 1, 7, 0, 0, false), S_OK);
            EXPECT_EQ(s->getInitialValue(29, 1, &v, 0), S_OK);
            EXPECT_EQ(v, 100);
            EXPECT_EQ(s->getInitialValue(163, 0, &v, 0), E_FAIL);
        } },
    { "ListWritesSkipWhatIsRefused",
        [](IQBMemAPI* s) {
            // The middle entry has a refused address and sits between two good ones, to show that
            // the list goes on after it. The last entry is also clamped, from 500 to 283. S_OK
            // therefore does not mean that every entry was stored as given.
            const ParamValueEntry entries[]
                = { { 29, 0, 7, 0, 0 }, { 163, 0, 1, 0, 0 }, { 30, 1, 500, 0, 0 } };
            EXPECT_EQ(s->setValueList(entries, 3), S_OK);
            int32_t v = -1;
            EXPECT_EQ(s->getValue(29, 0, &v, 0), S_OK);
            EXPECT_EQ(v, 7);
            EXPECT_EQ(s->getValue(30, 1, &v, 0), S_OK);
            EXPECT_EQ(v, 283);
            EXPECT_EQ(s->setValueList(nullptr, 1), E_POINTER);
        } },
    { "EveryWriteCallStoresClampsAndNotifies",
        [](IQBMemAPI* s) {
            // setValue's siblings are the same write to a client: stored, clamped, reported.
            Observer o;
            EXPECT_EQ(s->addObserver(29, 1, &o), S_OK);
            int32_t v = -1;
            EXPECT_EQ(s->setValueNoIndex(29, 1, 90, false), S_OK);
            EXPECT_EQ(s->getValue(29, 1, &v, 0), S_OK);
            EXPECT_EQ(v, 90);
            EXPECT_EQ(s->setValueImmediate(29, 1, 900, 0, 0), S_OK);
            EXPECT_EQ(s->getValue(29, 1, &v, 0), S_OK);
            EXPECT_EQ(v, 200);
            // Observers are told the stored value, not the requested one: the write of 900 is
            // reported as 200.
            EXPECT_EQ(o.calls, (std::vector<std::string> { "29/1=90", "29/1=200" }));
            EXPECT_EQ(s->setValueNoIndex(29, 4, 1, false), E_FAIL) << "a channel the table lacks";
            EXPECT_EQ(s->setValueImmediate(163, 0, 1, 0, 0), E_FAIL);
            EXPECT_EQ(s->removeObserver(29, 1, &o), S_OK);
        } },
    { "AllChannelsWritesReachEveryInstance",
        [](IQBMemAPI* s) {
            Observer first, last;
            EXPECT_EQ(s->addObserver(29, 0, &first), S_OK);
            EXPECT_EQ(s->addObserver(29, 3, &last), S_OK);
            EXPECT_EQ(s->setValueAllChannels(29, 150, false), S_OK);
            for (uint16_t channel = 0; channel < 4; ++channel) {
                int32_t v = -1;
                EXPECT_EQ(s->getValue(29, channel, &v, 0), S_OK);
                EXPECT_EQ(v, 150) << "channel " << channel;
            }
            // Each observer hears one call that carries its own channel number, not the
            // all-channels marker.
            EXPECT_EQ(first.calls, std::vector<std::string> { "29/0=150" });
            EXPECT_EQ(last.calls, std::vector<std::string> { "29/3=150" });
            EXPECT_EQ(s->setValueAllChannels(29, 999, false), S_OK);
            int32_t v = -1;
            EXPECT_EQ(s->getValue(29, 2, &v, 0), S_OK);
            EXPECT_EQ(v, 200) << "clamped like a single write";
            EXPECT_EQ(s->setValueAllChannels(163, 1, false), E_FAIL);
            EXPECT_EQ(s->removeObserver(29, 0, &first), S_OK);
            EXPECT_EQ(s->removeObserver(29, 3, &last), S_OK);
        } },
    { "ModifiedFollowsWritesScenesAndClearing",
        [](IQBMemAPI* s) {
            EXPECT_EQ(s->isModified(), S_FALSE) << "a new object";
            s->setValue(29, 0, 100, 0, 0, false);
            EXPECT_EQ(s->isModified(), S_FALSE) << "an unchanged value";
            s->setValue(29, 0, 101, 0, 0, false);
            EXPECT_EQ(s->isModified(), S_OK);
            EXPECT_EQ(s->clearModified(), S_OK);
            EXPECT_EQ(s->isModified(), S_FALSE);
            // Sets the modified state again after the clearing above, so that the S_FALSE at the
            // end can only come from loading the scene.
            s->setValue(29, 0, 102, 0, 0, false);
            uint8_t* blob = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(s->getCurrentScene(&blob, &size, false), S_OK);
            EXPECT_EQ(s->setCurrentScene(blob, size, 0), S_OK);
            CoTaskMemFree(blob);
            EXPECT_EQ(s->isModified(), S_FALSE) << "a loaded scene is what is saved";
        } },
    { "SceneBlobsLoadBackAndGarbageIsRefused",
        [](IQBMemAPI* s) {
            uint8_t* blob = nullptr;
            uint32_t size = 0;
            EXPECT_EQ(s->getCurrentScene(nullptr, &size, false), E_POINTER);
            EXPECT_EQ(s->getPartialScene(&blob, nullptr), E_POINTER);
            EXPECT_EQ(s->getMorphingTable(nullptr, nullptr), E_POINTER);
            // The unary plus turns each lambda into a plain function pointer. Without it the two
            // would have different types and could not share one initializer list.
            for (auto get :
                { +[](IQBMemAPI*s, uint8_t**b, uint32_t*n) { return s->getCurrentScene(b, n, false); },
                    +[](IQBMemAPI*s, uint8_t**b, uint32_t*n) { return s->getPartialScene(b, n); } }) {
                const int64_t before = CoTaskMemLiveBlocks();
                ASSERT_EQ(get(s, &blob, &size), S_OK);
                ASSERT_NE(blob, nullptr);
                EXPECT_GT(size, 0u);
                EXPECT_EQ(CoTaskMemLiveBlocks(), before + 1) << "task-allocated for the caller";
                EXPECT_EQ(s->setCurrentScene(blob, size, 0), S_OK) << "what it gives, it takes";
                CoTaskMemFree(blob);
            }
            ASSERT_EQ(s->getMorphingTable(&blob, &size), S_OK);
            EXPECT_NE(blob, nullptr);
            CoTaskMemFree(blob);

            const std::vector<uint8_t> garbage(200, 0xA5);
            Observer o;
            EXPECT_EQ(s->addObserver(29, 0, &o), S_OK);
            // Bad content gives E_FAIL and a null pointer E_POINTER, for both loading calls. The
            // value and observer checks below show that a blob is refused before anything is
            // stored or reported.
            EXPECT_EQ(s->setCurrentScene(garbage.data(), uint32_t(garbage.size()), 0), E_FAIL);
            EXPECT_EQ(s->setCurrentScene(nullptr, 10, 0), E_POINTER);
            EXPECT_EQ(s->setAllData(garbage.data(), uint32_t(garbage.size())), E_FAIL);
            EXPECT_EQ(s->setAllData(nullptr, 10), E_POINTER);
            int32_t v = -1;
            EXPECT_EQ(s->getValue(29, 0, &v, 0), S_OK);
            EXPECT_EQ(v, 100) << "a refused blob changes nothing";
            EXPECT_TRUE(o.calls.empty());
            EXPECT_EQ(s->removeObserver(29, 0, &o), S_OK);
        } },
    { "MorphTablesNeedTheirRecords",
        [](IQBMemAPI* s) {
            EXPECT_EQ(s->setMorphingTable(nullptr), E_POINTER);
            // The call takes no length, so the end has to be marked in the table itself. Here the
            // end record is the whole table, and that is accepted.
            const MorphTableRecord notifyOnly[] = { { kMorphTableEnd, 0, 1, 0, 0 } };
            EXPECT_EQ(s->setMorphingTable(notifyOnly), S_OK);
            EXPECT_EQ(s->reserved(), E_NOTIMPL);
        } },
    { "MorphEditedOnlyWhereAMorphedValueWasChanged",
        [](IQBMemAPI* s) {
            EXPECT_EQ(s->isMorphEdited(0), S_FALSE) << "a new object follows its morph position";
            EXPECT_EQ(s->setValue(30, 1, 60, 0, 0, false), S_OK);
            EXPECT_EQ(s->isMorphEdited(1), S_OK) << "the attack moved off the morph";
            EXPECT_EQ(s->isMorphEdited(0), S_FALSE) << "another strip";
            int32_t position = -1;
            ASSERT_EQ(s->getValue(39, 1, &position, 0), S_OK);
            // Writes back the position just read. The force flag is needed because an unforced
            // write of an equal value counts as no change, and the strip would stay marked as
            // edited.
            EXPECT_EQ(s->setValue(39, 1, position, 0, FakeMemApi::kForce, false), S_OK);
            EXPECT_EQ(s->isMorphEdited(1), S_FALSE) << "the morph position applied again";
        } },
    { "EffectsInsertOnTheFourInputsWithinTheirResources",
        [](IQBMemAPI* s) {
            // None of these results is negative, so even a refusal passes a SUCCEEDED test.
            // Callers have to compare the exact value.
            constexpr HRESULT kFits = 0, kRefused = 1, kHeld = 0x10;
            EXPECT_EQ(s->checkEffectResource(0, 0), kFits) << "a new object has every unit free";
            EXPECT_EQ(s->checkEffectResource(1, 3), kFits);
            EXPECT_EQ(s->checkEffectResource(0, 4), kRefused) << "no fifth input";
            EXPECT_EQ(s->checkEffectResource(2, 0), kRefused) << "no third kind";
            EXPECT_EQ(s->insertEffect(0, 4, 0), E_FAIL);
            EXPECT_EQ(s->removeEffect(0, 4), E_FAIL);
            EXPECT_EQ(s->insertEffect(0, 1, 0), S_OK);
            // The held state belongs to the one input: after the insert on input 1, input 2 still
            // fits, and removing the effect makes input 1 fit again.
            EXPECT_EQ(s->checkEffectResource(0, 1), kHeld) << "the strip is there already";
            EXPECT_EQ(s->checkEffectResource(0, 2), kFits);
            EXPECT_EQ(s->removeEffect(0, 1), S_OK);
            EXPECT_EQ(s->checkEffectResource(0, 1), kFits);
        } },
};

class MemoryServerConformance : public testing::TestWithParam<std::tuple<Server, Row>> { };

TEST_P(MemoryServerConformance, Holds)
{
    IQBMemAPI* server = makeServer(std::get<0>(GetParam()));
    std::get<1>(GetParam()).check(server);
    // Drops the only reference makeServer gave. A failed ASSERT inside a check returns from that
    // lambda only, so this line is still reached.
    server->Release();
}

// Builds every pairing of server and row. The prefix keeps the names distinct, as in
// Fake_NullOutputsAreRefused and Real_NullOutputsAreRefused.
INSTANTIATE_TEST_SUITE_P(Table, MemoryServerConformance,
    testing::Combine(testing::Values(Server::Fake, Server::Real), testing::ValuesIn(kRows)),
    [](const testing::TestParamInfo<std::tuple<Server, Row>>& info) {
        return std::string(std::get<0>(info.param) == Server::Fake ? "Fake_" : "Real_")
            + std::get<1>(info.param).name;
    });

// What only the fake offers: device changes and meters from a thread of its own.
TEST(FakeMemApiTest, DeviceChangesAndMetersArriveOnTheDeviceThread)
{
    FakeMemApi* server = FakeMemApi::create();
    Observer o;
    // A default id matches no running thread. The thread is identified by asking onDeviceThread
    // from within the callback instead.
    o.writer = std::thread::id();
    bool onDevice = false;
    o.inside = [&] { onDevice = server->onDeviceThread(); };
    server->addObserver(29, 0, &o);
    // Device changes pass through the same clamp as client writes, so 300 arrives as 200. The
    // change is delivered on the other thread, hence the wait before the results are read.
    server->changeFromDevice(29, 0, 300);
    ASSERT_TRUE(server->waitForDeviceThread());
    EXPECT_EQ(o.calls, std::vector<std::string> { "29/0=200" });
    EXPECT_TRUE(onDevice);
    server->removeObserver(29, 0, &o);

    class Meters final : public qb::test::StubUnknown<IMeterObserver> {
    public:
        HRESULT onMeterValues(const int32_t* values, uint32_t count) override
        {
            // Copies the values out so they can be compared after the callback has returned.
            seen.assign(values, values + count);
            return S_OK;
        }
        std::vector<int32_t> seen;
    } meters;
    server->addMeterObserver(&meters);
    server->metersFromDevice({ 5, 6, 7 });
    ASSERT_TRUE(server->waitForDeviceThread());
    EXPECT_EQ(meters.seen, (std::vector<int32_t> { 5, 6, 7 }));
    // metersFromDevice delivered values although the device was never opened; startMeters does
    // check for an open device.
    EXPECT_EQ(server->startMeters(), E_FAIL) << "before the device was opened";
    server->removeMeterObserver(&meters);
    server->Release();
}

TEST(FakeMemApiTest, TheLastReleaseOfACreatedFakeReleasesItsRegistrations)
{
    // A baseline rather than zero, so the test does not depend on fakes that others keep alive.
    const int before = FakeMemApi::liveCount();
    Observer o;
    {
        // An object constructed directly starts without a reference, so AddRef and Release bring
        // it back to 0. Reaching 0 does not destroy it; its scope does.
        FakeMemApi owned;
        owned.addObserver(29, 0, &o);
        owned.AddRef();
        EXPECT_EQ(owned.Release(), 0u);
        EXPECT_EQ(FakeMemApi::liveCount(), before + 1) << "the test's own object stays";
        owned.removeObserver(29, 0, &o);
    }
    FakeMemApi* server = FakeMemApi::create();
    server->addObserver(29, 0, &o);
    server->addObserver(30, 1, &o);
    EXPECT_EQ(o.refs, 2u);
    // An object from create is destroyed by its last Release and gives back the references of both
    // registrations, taking refs from 2 to 0 without any removeObserver.
    server->Release();
    EXPECT_EQ(o.refs, 0u);
    EXPECT_EQ(FakeMemApi::liveCount(), before);
}

TEST(FakeMemApiTest, TheJournalNamesEachCallAndFailuresChangeNothing)
{
    FakeMemApi fake;
    int32_t v = 0;
    fake.getValue(29, 1, &v, 2);
    fake.setValue(29, 1, 5, 0, 1, true);
    fake.setValue(29, 1, 6, 0, 0, false);
    fake.getValueFromText(41, 0, u"2.5k", &v);
    fake.getValueFromText(41, 0, nullptr, &v);
    fake.getRange(12, &v, &v, &v);
    EXPECT_EQ(fake.journal(),
        (std::vector<std::string> { "getValue 29 1", "setValue 29 1 5 send", "setValue 29 1 6",
            "getValueFromText 41 0 2.5k", "getValueFromText 41 0 null", "getRange 12" }));
    // The journal text leaves out some arguments, such as the index and flags, and shows the send
    // flag as a word. The args list keeps them all in call order, with true stored as 1.
    EXPECT_EQ(fake.calls()[1].args, (std::vector<std::int64_t> { 29, 1, 5, 0, 1, 1 }));
    EXPECT_EQ(fake.journalOf("setValue").size(), 2u);
    // Taking the journal also empties the call list, so the comparison after the injected failure
    // sees only the call made there.
    EXPECT_EQ(fake.takeJournal().size(), 6u);
    EXPECT_TRUE(fake.calls().empty());

    fake.fail("setValue", E_OUTOFMEMORY);
    EXPECT_EQ(fake.setValue(29, 1, 9, 0, 0, false), E_OUTOFMEMORY);
    // The 6 is left from the last successful write above; the refused 9 never reached the store.
    EXPECT_EQ(fake.storedValue(29, 1), 6) << "a failed call changes nothing";
    EXPECT_EQ(fake.journal(), std::vector<std::string> { "setValue 29 1 9" }) << "but is recorded";
}

} // namespace
