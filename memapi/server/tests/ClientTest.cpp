// A client of the memory server as the application and the plug-ins are: it knows only the
// public interface header and the COM runtime. The module registers itself into a private
// registry, and the object is created by class id.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "com/com.h"
#include "memapi/IQBMemAPI.h"
#include "memapi/server/testsupport/RecordingObserver.h"
#include "memapi/server/testsupport/ServerModule.h"
#include "memapi/texts/testsupport/ProcessLocale.h"
#include "testsupport/TempRegistry.h"

namespace qb::mem {
namespace {

using qb::test::Journal;
using qb::test::RecordingObserver;
using qb::test::ServerModule;
using qb::test::TempRegistry;

// Addresses this client uses, as the application names them.
constexpr uint16_t kChSendMixBus1Level = 10;
constexpr uint16_t kChSendMixBus1Pan = 12;
constexpr uint16_t kFxCompRatio = 32;
constexpr uint16_t kFxRevTime = 51;
constexpr uint16_t kFxRevRoomSize = 56;

// Takes ownership of a text returned by the server and frees it. A null text becomes "<null>", so
// a comparison fails readably instead of crashing; CoTaskMemFree accepts null.
std::u16string takeText(char16_t* text)
{
    std::u16string s = text ? text : u"<null>";
    CoTaskMemFree(text);
    return s;
}

// Gives each test its own registry, module and initialised object. TearDown expects its Release to
// be the last one, so a test must give back every reference it takes on the object, including
// those held through IModelService.
class Client : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.loaded());
        // Registration has to come first, because CoCreateInstance looks the class id up in the
        // registry.
        ASSERT_EQ(module.registerServer(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI,
                      reinterpret_cast<void**>(&api)),
            S_OK);
        ASSERT_NE(api, nullptr);
        ASSERT_EQ(api->initialize(), S_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when api may still be null.
        if (api) {
            EXPECT_EQ(api->Release(), 0u);
        }
        EXPECT_EQ(module.canUnloadNow(), S_OK);
    }

    // A failed read is recorded but does not stop the test, which then goes on with -1.
    int32_t value(uint16_t address, uint16_t channel = 0)
    {
        int32_t v = -1;
        EXPECT_EQ(api->getValue(address, channel, &v, 0), S_OK);
        return v;
    }
    std::u16string text(uint16_t address, uint16_t channel, int32_t v)
    {
        char16_t* t = nullptr;
        EXPECT_EQ(api->getValueText(address, channel, v, &t), S_OK);
        return takeText(t);
    }

    // The registry is declared before the module, so it is there when the module loads and
    // outlasts it on destruction.
    TempRegistry registry;
    ServerModule module;
    IQBMemAPI* api = nullptr;
};

TEST_F(Client, ReadsWritesAndSeesItsOwnChange)
{
    // 103 is the level a freshly initialised object holds, so the write of 64 below is a real
    // change.
    EXPECT_EQ(value(kChSendMixBus1Level, 1), 103);
    Journal journal;
    RecordingObserver fader("fader", journal);
    ASSERT_EQ(api->addObserver(kChSendMixBus1Level, 1, &fader), S_OK);
    // Registering takes one reference on the observer, and removing it gives that reference back.
    EXPECT_EQ(fader.references(), 1u);

    // No device opened: the command is refused, the image and the observers follow anyway.
    ASSERT_EQ(api->setValue(kChSendMixBus1Level, 1, 64, 0, 0, true), S_OK);
    EXPECT_EQ(value(kChSendMixBus1Level, 1), 64);
    const auto calls = journal.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].address, kChSendMixBus1Level);
    EXPECT_EQ(calls[0].channel, 1);
    EXPECT_EQ(calls[0].value, 64);
    // The observer receives the display text along with the raw value: level 64 reads -9.75.
    EXPECT_EQ(calls[0].text, u"-9.75");
    EXPECT_EQ(api->isModified(), S_OK);

    // The same value again is no change.
    api->setValue(kChSendMixBus1Level, 1, 64, 0, 0, true);
    EXPECT_TRUE(journal.take().empty());
    ASSERT_EQ(api->removeObserver(kChSendMixBus1Level, 1, &fader), S_OK);
    EXPECT_EQ(fader.references(), 0u);
}

TEST_F(Client, ObserversInRegistrationOrderWithDuplicates)
{
    Journal journal;
    RecordingObserver a("a", journal), b("b", journal), stranger("stranger", journal);
    api->addObserver(kChSendMixBus1Pan, 0, &a);
    api->addObserver(kChSendMixBus1Pan, 0, &b);
    api->addObserver(kChSendMixBus1Pan, 0, &a);
    // Registrations are keyed by address and channel, so this one on channel 1 must stay silent
    // while channel 0 changes.
    api->addObserver(kChSendMixBus1Pan, 1, &stranger);

    api->setValue(kChSendMixBus1Pan, 0, -5, 0, 0, false);
    EXPECT_EQ(journal.takeNames(), (std::vector<std::string> { "a", "b", "a" }));

    // The earliest registration goes: a, b, a becomes b, a. Had the last one gone, the order would
    // be a, b.
    ASSERT_EQ(api->removeObserver(kChSendMixBus1Pan, 0, &a), S_OK); // removes one registration
    // The value must differ from the -5 before it, since an unchanged value notifies nobody.
    api->setValue(kChSendMixBus1Pan, 0, -6, 0, 0, false);
    EXPECT_EQ(journal.takeNames(), (std::vector<std::string> { "b", "a" }));

    EXPECT_EQ(api->removeObserver(kChSendMixBus1Pan, 0, &stranger), S_OK) << "known key, unknown observer";
    EXPECT_EQ(api->removeObserver(kChSendMixBus1Pan, 2, &a), E_FAIL) << "key never registered";
    api->removeObserver(kChSendMixBus1Pan, 0, &a);
    api->removeObserver(kChSendMixBus1Pan, 0, &b);
    api->removeObserver(kChSendMixBus1Pan, 1, &stranger);
    // A duplicate registration holds a reference of its own, so the sum reaches zero only when
    // both entries of a are gone.
    EXPECT_EQ(a.references() + b.references() + stranger.references(), 0u);
}

// The text of a reverb time depends on the room size, so changing the size must also notify the
// observers of the time, although nobody wrote to that parameter.
TEST_F(Client, RoomSizeAlsoRetextsTheReverbTime)
{
    // The device starts as a hall with room size 29.
    EXPECT_EQ(text(kFxRevTime, 0, 0), u"0.289");
    EXPECT_EQ(text(kFxRevTime, 0, 69), u"29.0");

    Journal journal;
    RecordingObserver room("room", journal), time1("time1", journal), time2("time2", journal);
    // The time observers register before the room observer, so the order expected below cannot
    // come from registration order across parameters.
    api->addObserver(kFxRevTime, 0, &time1);
    api->addObserver(kFxRevTime, 0, &time2);
    api->addObserver(kFxRevRoomSize, 0, &room);

    ASSERT_EQ(api->setValue(kFxRevRoomSize, 0, 30, 0, 0, false), S_OK);
    const auto calls = journal.take();
    ASSERT_EQ(calls.size(), 3u);
    // The parameter that was written reports first; the dependent one follows, with its observers
    // in registration order.
    EXPECT_EQ(calls[0].observer, "room");
    EXPECT_EQ(calls[1].observer, "time1");
    EXPECT_EQ(calls[2].observer, "time2");
    // The follow-up calls must carry the stored time and its text at the new room size, as a fresh
    // read gives them.
    const int32_t time = value(kFxRevTime);
    EXPECT_EQ(calls[1].value, time);
    EXPECT_EQ(calls[2].text, text(kFxRevTime, 0, time));
    EXPECT_EQ(calls[1].text, u"2.60"); // the default time, now at the reference room size
    // The same raw values read differently now: 0 went from 0.289 to 0.300, and 69 from 29.0 to
    // 30.0.
    EXPECT_EQ(text(kFxRevTime, 0, 0), u"0.300");
    EXPECT_EQ(text(kFxRevTime, 0, 69), u"30.0");

    api->removeObserver(kFxRevRoomSize, 0, &room);
    api->removeObserver(kFxRevTime, 0, &time1);
    api->removeObserver(kFxRevTime, 0, &time2);
}

TEST_F(Client, AnObserverMayRemoveObserversWhileBeingNotified)
{
    Journal journal;
    RecordingObserver first("first", journal), second("second", journal), third("third", journal);
    // The callback calls back into the server from inside setValue, so neither locking nor the
    // walk over the observers may break when entries vanish midway.
    first.onCall = [&] {
        api->removeObserver(kChSendMixBus1Level, 0, &first);
        api->removeObserver(kChSendMixBus1Level, 0, &second);
    };
    api->addObserver(kChSendMixBus1Level, 0, &first);
    api->addObserver(kChSendMixBus1Level, 0, &second);
    api->addObserver(kChSendMixBus1Level, 0, &third);

    api->setValue(kChSendMixBus1Level, 0, 10, 0, 0, false);
    // The second observer is removed before its turn and must not be called; the third must not be
    // skipped because the list shrank.
    EXPECT_EQ(journal.takeNames(), (std::vector<std::string> { "first", "third" }));
    api->setValue(kChSendMixBus1Level, 0, 11, 0, 0, false);
    EXPECT_EQ(journal.takeNames(), (std::vector<std::string> { "third" }));
    EXPECT_EQ(first.references() + second.references(), 0u);
    api->removeObserver(kChSendMixBus1Level, 0, &third);
}

TEST_F(Client, TextsBothWays)
{
    EXPECT_EQ(text(kChSendMixBus1Level, 0, 0), u"-\u221E");
    EXPECT_EQ(text(kFxCompRatio, 0, 120), u"\u221E");
    // Starts as a non-null dummy, so the check for nullptr proves that the failing call itself
    // cleared the output.
    char16_t* t = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(api->getValueText(kChSendMixBus1Pan, 0, 17, &t), E_FAIL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(api->getValueText(163, 0, 0, &t), E_FAIL);
    EXPECT_EQ(api->getValueText(kChSendMixBus1Pan, 0, 0, nullptr), E_POINTER);

    int32_t v = 0;
    // Pan text is accepted in lower case, and left is negative: l5 gives -5.
    ASSERT_EQ(api->getValueFromText(kChSendMixBus1Pan, 0, u"l5", &v), S_OK);
    EXPECT_EQ(v, -5);
    // A ratio of 600 gives 120, the position whose text is the infinity sign.
    ASSERT_EQ(api->getValueFromText(kFxCompRatio, 0, u"600", &v), S_OK);
    EXPECT_EQ(v, 120);
    // The nearest position wins, and it depends on the room size. At 29, position 24 reads 2.61
    // and is chosen for 2.6; at 30, position 23 reads 2.60 exactly.
    ASSERT_EQ(api->getValueFromText(kFxRevTime, 0, u"2.6", &v), S_OK); // hall, room size 29: "2.61"
    EXPECT_EQ(v, 24);
    api->setValue(kFxRevRoomSize, 0, 30, 0, 0, false);
    ASSERT_EQ(api->getValueFromText(kFxRevTime, 0, u"2.6", &v), S_OK);
    EXPECT_EQ(v, 23);
    EXPECT_EQ(api->getValueFromText(2, 0, u"1", &v), E_FAIL);
    // The address and text that fail above now give E_POINTER, so the output pointer is checked
    // before them.
    EXPECT_EQ(api->getValueFromText(2, 0, u"1", nullptr), E_POINTER);
}

// This binary also runs with LC_ALL=de_DE.UTF-8 adopted at start-up, as a host's toolkit
// does; the server's texts must not follow it.
TEST_F(Client, TextsIgnoreTheProcessLocale)
{
    const char* wanted = std::getenv("LC_ALL");
    const bool german = wanted && std::strncmp(wanted, "de_DE", 5) == 0;
    // Without this check a run asking for German would pass in the default locale and prove
    // nothing.
    if (german && !qb::test::environmentLocaleActive())
        GTEST_FAIL() << "locale " << wanted << " is not installed; scripts/setup-deps makes it";
    EXPECT_EQ(qb::test::commaDecimalLocale(), german);
    EXPECT_EQ(text(kChSendMixBus1Level, 0, 44), u"-19.50");
    api->setValue(kFxRevRoomSize, 0, 30, 0, 0, false);
    EXPECT_EQ(text(kFxRevTime, 0, 23), u"2.60");
    int32_t v = 0;
    ASSERT_EQ(api->getValueFromText(kFxRevTime, 0, u"2.6", &v), S_OK);
    EXPECT_EQ(v, 23);
    // A decimal comma is refused in both runs, even where the process locale uses one.
    EXPECT_EQ(api->getValueFromText(kFxRevTime, 0, u"2,6", &v), E_FAIL);
}

// The service and the API are two interfaces of one COM object, so they share one reference count
// and either can be reached from the other.
TEST_F(Client, ModelServiceIsTheSameObject)
{
    IModelService* model = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)), S_OK);
    IModelService* again = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(model, again);
    IQBMemAPI* back = nullptr;
    ASSERT_EQ(model->QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, api);
    // Four references are held here: api, model, again and back. The releases therefore count down
    // 3, 2, 1, and the last one stays with the fixture.
    EXPECT_EQ(back->Release(), 3u);
    EXPECT_EQ(again->Release(), 2u);
    EXPECT_EQ(model->Release(), 1u);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "the object outlives its service pointers";
    EXPECT_EQ(value(kChSendMixBus1Level), 103);

    // Without a driver (none is registered here) everything on the device side is refused.
    ASSERT_EQ(api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)), S_OK);
    EXPECT_EQ(model->openDevice(), E_FAIL);
    EXPECT_EQ(api->openDevice(), E_FAIL);
    EXPECT_EQ(api->isDeviceOpen(), S_FALSE);
    EXPECT_EQ(model->sendCommand(9, nullptr, 0), E_FAIL);
    EXPECT_EQ(model->startMeters(), E_FAIL);
    int32_t rate = 0;
    EXPECT_EQ(model->getSampleRate(&rate), E_FAIL);
    EXPECT_EQ(model->getSampleRate(nullptr), E_POINTER);
    // Without this release the count in TearDown would end at 1.
    model->Release();
}

// Four writers, one per channel, run against a thread that keeps adding and removing an observer
// on channel 3. As no channel has two writers, the final value and the number of changes can be
// predicted.
TEST_F(Client, WritersOnSeveralThreads)
{
    Journal journal;
    RecordingObserver fader("fader", journal);
    api->addObserver(kChSendMixBus1Level, 3, &fader);
    std::atomic<bool> go { false };
    std::vector<std::thread> writers;
    for (uint16_t ch = 0; ch < 4; ++ch)
        writers.emplace_back([&, ch] {
            // The threads wait for go so that their work overlaps instead of running one after
            // another during start-up.
            while (!go)
                std::this_thread::yield();
            // Neighbouring values differ, also at the wrap from 127 to 0, so each of the 200
            // writes counts as a change.
            for (int i = 0; i < 200; ++i) {
                api->setValue(kChSendMixBus1Level, ch, i % 128, 0, 0, true);
                char16_t* t = nullptr;
                if (SUCCEEDED(api->getValueText(kChSendMixBus1Level, ch, i % 128, &t)))
                    CoTaskMemFree(t);
            }
        });
    std::thread churn([&] {
        while (!go)
            std::this_thread::yield();
        // Lives on this thread's stack; each pass removes it again, so no registration is left
        // when the thread ends.
        RecordingObserver passer("passer", journal);
        for (int i = 0; i < 200; ++i) {
            api->addObserver(kChSendMixBus1Level, 3, &passer);
            api->removeObserver(kChSendMixBus1Level, 3, &passer);
        }
    });
    go = true;
    for (auto& w : writers)
        w.join();
    churn.join();
    // The last write is i = 199, and 199 % 128 is 71.
    EXPECT_EQ(value(kChSendMixBus1Level, 3), 199 % 128);
    int faderCalls = 0;
    // How often passer is called depends on timing, so just the fader entries are counted.
    for (const auto& n : journal.take())
        faderCalls += n.observer == "fader";
    EXPECT_EQ(faderCalls, 200);
    api->removeObserver(kChSendMixBus1Level, 3, &fader);
}

// Does without the fixture, because the unload state must be seen before an object exists.
TEST(ClientLifetime, ModuleMayUnloadOnlyAfterTheLastRelease)
{
    TempRegistry registry;
    ServerModule module;
    ASSERT_TRUE(module.loaded());
    ASSERT_EQ(module.registerServer(), S_OK);
    // Loading and registering alone must not hold the module.
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    IQBMemAPI* first = nullptr;
    IQBMemAPI* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI,
                  reinterpret_cast<void**>(&first)),
        S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI,
                  reinterpret_cast<void**>(&second)),
        S_OK);
    EXPECT_NE(first, second) << "every creation gives an independent object";
    // The second object is left uninitialised on purpose of the count: it must hold the module
    // just as the first does.
    ASSERT_EQ(first->initialize(), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(first->Release(), 0u);
    // One of the two objects is still alive, so a single release is not enough.
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

} // namespace
} // namespace qb::mem
