// Edit-controller side of the SDK: the parameter set, value texts, the component handler and
// the edits reported to it, units and program lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "HostFixtures.h"
#include "sdk/base/UpdateHandler.h"
#include "sdk/vst/EditControllerEx1.h"

namespace {

using namespace qb::test;
using namespace Kolvarden::Vst;
using qb::testhost::ComponentHandler;
using qb::testhost::HandlerCall;
using qb::testhost::HandlerEvent;

// Counts the change notifications that reach it.
class CountingParameter : public Parameter {
public:
    // Writes the inherited fields directly; whatever is not set here keeps the default of
    // Parameter.
    CountingParameter(ParamID id, int32 stepCount, int32 precision = 4)
    {
        info_.id = id;
        info_.stepCount = stepCount;
        precision_ = precision;
    }
    // Messages other than kChanged are ignored, so the counter rises only when a value really
    // changed.
    void changeDelivered(int32 message) override
    {
        if (message == kChanged)
            ++changes;
    }
    int changes = 0;
};

// Makes the parameter set and the program lists public, so tests can fill them directly without a
// plug-in's own controller.
class TestController : public EditControllerEx1 {
public:
    using EditControllerEx1::parameters_;
    using EditControllerEx1::programLists_;
    // The set takes over the reference created by new, and callers get a borrowed pointer that is
    // good while the set keeps the parameter. The cast relies on insert returning the very object
    // it was given.
    CountingParameter* add(ParamID id, int32 stepCount = 0, int32 precision = 4)
    {
        return static_cast<CountingParameter*>(
            parameters_.insert(new CountingParameter(id, stepCount, precision)));
    }
};

UnitInfo unitInfo(UnitID id, UnitID parent, const char16_t* name)
{
    UnitInfo info {};
    info.id = id;
    info.parentUnitId = parent;
    // Copies the terminator too, hence the + 1, and two bytes per unit. The name must fit the
    // fixed array, as no length is checked.
    std::memcpy(info.name, name, (std::char_traits<char16_t>::length(name) + 1) * 2);
    info.programListId = kNoProgramListId;
    return info;
}

class EditControllerTest : public ::testing::Test {
protected:
    // The controller gives the handler back in terminate only, as hosts expect.
    void TearDown() override { controller->terminate(); }
    IPtr<TestController> controller = make<TestController>();
    IPtr<ComponentHandler> handler = make<ComponentHandler>();
    // Returns the value text the controller writes, or a marker that no number or On/Off text can
    // equal when the call is refused.
    std::u16string text(ParamID id, double value)
    {
        String128 out;
        // Fills the buffer with non-zero units, so a text written without its terminator shows up
        // instead of ending by luck at a zero.
        std::memset(out, 0xFF, sizeof out);
        if (controller->getParamStringByValue(id, value, out) != kResultOk)
            return u"<refused>";
        return out;
    }
};

TEST_F(EditControllerTest, EmptySetHasNoParameters)
{
    EXPECT_EQ(controller->getParameterCount(), 0);
    ParameterInfo info {};
    EXPECT_EQ(controller->getParameterInfo(0, info), kResultFalse);
    EXPECT_EQ(controller->parameterById(0), nullptr);
    EXPECT_EQ(controller->getParamNormalized(7), 0.0);
    // For an unknown id both conversions hand the value back untouched, even 12.5, which lies
    // outside the normalized range.
    EXPECT_EQ(controller->normalizedParamToPlain(7, 0.3), 0.3);
    EXPECT_EQ(controller->plainParamToNormalized(7, 12.5), 12.5);
    EXPECT_EQ(controller->setParamNormalized(7, 0.5), kResultFalse);
    EXPECT_EQ(text(7, 0.5), u"<refused>");
    EXPECT_EQ(controller->getParameterInfoById(7, info), kResultFalse);
}

TEST_F(EditControllerTest, SetNormalizedClampsAndNotifiesOnlyChanges)
{
    CountingParameter* p = controller->add(3);
    ASSERT_NE(p, nullptr);
    // 1.5 is cut to 1.0, a change from the initial 0. The counter is read right after the call, so
    // the notification has to be delivered before setParamNormalized returns.
    EXPECT_EQ(controller->setParamNormalized(3, 1.5), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(3), 1.0);
    EXPECT_EQ(p->changes, 1);
    EXPECT_EQ(controller->setParamNormalized(3, 1.0), kResultOk) << "unchanged is still answered ok";
    EXPECT_EQ(p->changes, 1) << "and nobody hears about it";
    // Clamping gives 0.0, which differs from the stored 1.0 and therefore counts as the second
    // change.
    EXPECT_EQ(controller->setParamNormalized(3, -2.0), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(3), 0.0);
    EXPECT_EQ(p->changes, 2);
}

TEST_F(EditControllerTest, ParametersAreListedInInsertionOrderAndFoundById)
{
    controller->add(40);
    controller->add(7);
    controller->add(17); // same bucket as 7
    ASSERT_EQ(controller->getParameterCount(), 3);
    ParameterInfo info {};
    // Index 1 is the second parameter inserted; sorting by id would have put 17 there.
    ASSERT_EQ(controller->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 7u);
    ASSERT_EQ(controller->getParameterInfoById(17, info), kResultOk);
    EXPECT_EQ(info.id, 17u);
    EXPECT_EQ(controller->getParameterInfo(3, info), kResultFalse);
    EXPECT_EQ(controller->getParameterInfo(-1, info), kResultFalse);
}

TEST_F(EditControllerTest, DuplicateIdsAreCountedButLookupsFindTheFirst)
{
    CountingParameter* first = controller->add(5);
    CountingParameter* second = controller->add(5);
    // The set accepts a second parameter with the same id, which can then be reached by index but
    // not by id.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller->getParameterCount(), 2);
    EXPECT_EQ(controller->parameterById(5), first);
}

// One parameter setup, the normalized value to format and the exact text expected for it.
struct TextCase {
    const char* name;
    // 1 makes a two-state parameter shown as Off or On. The other counts used here, 0 and 2, are
    // shown as numbers.
    int32 stepCount;
    // Digits after the decimal point; the two-state texts do not depend on it.
    int32 precision;
    double value;
    const char16_t* text;
};

// On needs a value strictly above 0.5. 0.125 is exact in binary, so with two digits it is a true
// tie and goes to the even digit, 0.12; 0.75 without digits rounds up to 1.
const TextCase kToText[] = {
    { "TwoStateHalfIsOff", 1, 4, 0.5, u"Off" },
    { "TwoStateAboveHalfIsOn", 1, 4, 0.5001, u"On" },
    { "TwoStateZero", 1, 4, 0.0, u"Off" },
    { "Continuous", 0, 4, 0.25, u"0.2500" },
    { "ContinuousOne", 0, 4, 1.0, u"1.0000" },
    { "PrecisionZero", 0, 0, 0.75, u"1" },
    { "PrecisionTwo", 0, 2, 0.125, u"0.12" },
    { "ThreeSteps", 2, 1, 0.5, u"0.5" },
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one of the fixture.
class ToTextTest : public EditControllerTest, public ::testing::WithParamInterface<TextCase> { };

TEST_P(ToTextTest, FormatsTheNormalizedValue)
{
    const TextCase& c = GetParam();
    controller->add(1, c.stepCount, c.precision);
    EXPECT_EQ(text(1, c.value), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToTextTest, ::testing::ValuesIn(kToText),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditControllerTest, HugePrecisionIsCutToTheTextBuffer)
{
    controller->add(1, 0, 400);
    std::u16string t = text(1, 0.5);
    // The full text would need 402 characters. The buffer holds 128 units, one of them for the
    // terminator, so 127 are left.
    EXPECT_EQ(t.size(), 127u);
    EXPECT_EQ(t.substr(0, 4), u"0.50");
}

// One typed text and the answer to it; value counts only when ok is true.
struct FromTextCase {
    const char* name;
    const char16_t* text;
    bool ok;
    double value;
};

// The number may use a point or a comma and may have other text before or after it. It must be
// finite and lie within 0 to 1; 1e999 is beyond the range of a double and is refused as well.
const FromTextCase kFromText[] = {
    { "Point", u"0.25", true, 0.25 },
    { "Comma", u"0,75", true, 0.75 },
    { "LeadingText", u"gain 0.5", true, 0.5 },
    { "TrailingUnits", u"0.3 dB", true, 0.3 },
    { "One", u"1", true, 1.0 },
    // A host only ever gets a value it may set.
    { "NegativeRefused", u"-1", false, 0.0 },
    { "AboveOneRefused", u"1.5", false, 0.0 },
    { "NotANumberRefused", u"nan", false, 0.0 },
    { "InfinityRefused", u"inf", false, 0.0 },
    { "OverflowRefused", u"1e999", false, 0.0 },
    { "Letters", u"abc", false, 0.0 },
    { "Empty", u"", false, 0.0 },
};

class FromTextTest : public EditControllerTest, public ::testing::WithParamInterface<FromTextCase> { };

TEST_P(FromTextTest, ParsesTheText)
{
    const FromTextCase& c = GetParam();
    controller->add(2);
    std::u16string t = c.text;
    // Starts outside the normalized range, so an accepted text passes only if the call really
    // wrote its result.
    ParamValue value = -99;
    EXPECT_EQ(controller->getParamValueByString(2, t.data(), value), c.ok ? kResultOk : kResultFalse);
    if (c.ok) {
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    // The id is checked as well as the text: even a text that parses is refused when no parameter
    // has this id.
    EXPECT_EQ(controller->getParamValueByString(99, t.data(), value), kResultFalse) << "unknown id";
}

INSTANTIATE_TEST_SUITE_P(Cases, FromTextTest, ::testing::ValuesIn(kFromText),
    [](const auto& info) { return std::string(info.param.name); });

// A host's text fills its 128 units and need not be terminated within them.
TEST_F(EditControllerTest, HostTextIsReadWithinItsUnits)
{
    controller->add(2);
    ParamValue value = -99;
    // Exactly 128 units in an allocation of their own: one unit more is an overflow (ASan).
    const auto exact = std::make_unique<TChar[]>(128);
    // The zeros only add digits behind 0.25, so the value stays the same while the text fills the
    // buffer without a terminator.
    std::fill_n(exact.get(), 128, u'0');
    std::copy_n(u"0.25", 4, exact.get());
    EXPECT_EQ(controller->getParamValueByString(2, exact.get(), value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.25);
    // What follows the 128 units is no part of the text.
    std::u16string longer(128, u'x');
    // The number begins at unit 128, just behind the part that may be read, and the 128 letters
    // before it hold nothing to parse.
    longer += u"0.5";
    EXPECT_EQ(controller->getParamValueByString(2, longer.data(), value), kResultFalse);
    EXPECT_EQ(controller->getParamValueByString(2, nullptr, value), kResultFalse);
}

TEST_F(EditControllerTest, EditsReachTheHandlerInOrder)
{
    controller->add(4);
    // Must come before the host calls below, which have nowhere to go without a handler.
    ASSERT_EQ(controller->setComponentHandler(handler.get()), kResultOk);
    EXPECT_EQ(controller->hostStartGroupEdit(), kResultOk);
    EXPECT_EQ(controller->hostBeginEdit(4), kResultOk);
    EXPECT_EQ(controller->hostPerformEdit(4, 0.625), kResultOk);
    EXPECT_EQ(controller->hostEndEdit(4), kResultOk);
    EXPECT_EQ(controller->hostFinishGroupEdit(), kResultOk);
    EXPECT_EQ(controller->hostSetDirty(true), kResultOk);
    EXPECT_EQ(controller->hostRequestOpenEditor("editor"), kResultOk);
    // Each entry starts with the call and the parameter id, followed by the value. SetDirty
    // records its flag in the id field, so true appears as 1.
    std::vector<HandlerEvent> expected = { { HandlerCall::StartGroupEdit }, { HandlerCall::BeginEdit, 4 },
        { HandlerCall::PerformEdit, 4, 0.625 }, { HandlerCall::EndEdit, 4 }, { HandlerCall::FinishGroupEdit },
        { HandlerCall::SetDirty, 1 }, { HandlerCall::RequestOpenEditor, 0, 0.0, 0, "editor" } };
    EXPECT_EQ(handler->events(), expected);
    EXPECT_TRUE(handler->dirty());
    // Each begin was matched by an end, which leaves no edit open.
    EXPECT_EQ(handler->openEdits(), 0);
}

TEST_F(EditControllerTest, SettingTheSameHandlerAgainChangesNothing)
{
    controller->setComponentHandler(handler.get());
    // The remaining reference is the fixture's own.
    EXPECT_EQ(handler->refCount(), 3u) << "one for the handler, one for its second interface";
    EXPECT_EQ(controller->setComponentHandler(handler.get()), kResultOk);
    // Taking the same handler again must not add references, or they would never be given back.
    EXPECT_EQ(handler->refCount(), 3u);
}

TEST_F(EditControllerTest, NullHandlerDropsBothInterfaces)
{
    controller->setComponentHandler(handler.get());
    EXPECT_EQ(controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(handler->refCount(), 1u);
    // Without a handler the plain edit calls answer kResultFalse, while those that need the second
    // interface answer kNotImplemented.
    EXPECT_EQ(controller->hostBeginEdit(1), kResultFalse);
    EXPECT_EQ(controller->hostPerformEdit(1, 0.5), kResultFalse);
    EXPECT_EQ(controller->hostEndEdit(1), kResultFalse);
    EXPECT_EQ(controller->hostSetDirty(true), kNotImplemented);
    EXPECT_EQ(controller->hostStartGroupEdit(), kNotImplemented);
    EXPECT_TRUE(handler->events().empty());
}

TEST_F(EditControllerTest, HandlerWithoutSecondInterfaceStillTakesEdits)
{
    // This handler offers neither the second interface nor the unit handler, as the answers below
    // show; plain edits have to work all the same.
    auto plain = make<ComponentHandler>(false, false);
    controller->setComponentHandler(plain.get());
    EXPECT_EQ(controller->hostBeginEdit(1), kResultOk);
    EXPECT_EQ(controller->hostSetDirty(true), kNotImplemented);
    EXPECT_EQ(controller->hostFinishGroupEdit(), kNotImplemented);
    EXPECT_EQ(controller->hostRequestOpenEditor("editor"), kNotImplemented);
    EXPECT_EQ(controller->reportSelectedUnit(), kResultFalse) << "no unit handler";
    controller->setComponentHandler(nullptr);
}

TEST_F(EditControllerTest, TerminateEmptiesParametersAndDropsHandlersAndContext)
{
    auto host = make<qb::testhost::HostApplication>();
    controller->initialize(static_cast<IHostApplication*>(host.get()));
    // A reference of the test's own keeps the parameter alive past terminate, so its count can
    // still be read. It falls to 1 once the set has let go.
    IPtr<CountingParameter> kept = controller->add(1);
    controller->setComponentHandler(handler.get());
    // TearDown calls terminate again, so a second call must be harmless; it also clears the
    // parameter added at the end of this test.
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 0);
    EXPECT_EQ(controller->parameterById(1), nullptr);
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(handler->refCount(), 1u);
    EXPECT_EQ(host->refCount(), 1u);
    EXPECT_NE(controller->add(2), nullptr) << "the set works again after terminate";
    EXPECT_EQ(controller->getParameterCount(), 1);
}

TEST_F(EditControllerTest, NeutralDefaults)
{
    // The base controller keeps no state and answers before it needs a stream, so null is
    // acceptable here.
    EXPECT_EQ(controller->setComponentState(nullptr), kNotImplemented);
    EXPECT_EQ(controller->setState(nullptr), kNotImplemented);
    EXPECT_EQ(controller->getState(nullptr), kNotImplemented);
    EXPECT_EQ(controller->createView("editor"), nullptr);
    EXPECT_EQ(controller->openHelp(false), kResultFalse);
    EXPECT_EQ(controller->openAboutBox(false), kResultFalse);
    EXPECT_EQ(controller->setKnobMode(2), kResultOk);
    // Read through the class and not an object: the mode set on one controller holds for all of
    // them.
    EXPECT_EQ(EditController::getHostKnobMode(), 2);
    auto other = make<TestController>();
    EXPECT_EQ(other->getHostKnobMode(), 2) << "the knob mode is module-wide";
    // Being shared, the mode would otherwise carry over into later tests.
    controller->setKnobMode(0);
}

TEST_F(EditControllerTest, FirstControllerMakesTheModuleUpdateHandler)
{
    // The fixture has built its controller before the body runs, so the handler must exist without
    // any step here.
    EXPECT_NE(FObject::getUpdateHandler(), nullptr);
}

TEST_F(EditControllerTest, UnitsAndSelection)
{
    EXPECT_EQ(controller->getUnitCount(), 0);
    // The controller takes over the new units; the test keeps no pointer to release.
    ASSERT_TRUE(controller->appendUnit(new Unit(unitInfo(kRootUnitId, kNoParentUnitId, u"Root"))));
    ASSERT_TRUE(controller->appendUnit(new Unit(unitInfo(3, kRootUnitId, u"EQ"))));
    EXPECT_FALSE(controller->appendUnit(nullptr));
    ASSERT_EQ(controller->getUnitCount(), 2);
    UnitInfo info {};
    // Units are listed by index in the order they were appended, so index 1 gives the unit with id
    // 3.
    ASSERT_EQ(controller->getUnitInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 3);
    EXPECT_EQ(info.parentUnitId, kRootUnitId);
    EXPECT_EQ(std::u16string(info.name), u"EQ");
    EXPECT_EQ(controller->getUnitInfo(2, info), kResultFalse);

    EXPECT_EQ(controller->getSelectedUnit(), kRootUnitId);
    // Only the root and unit 3 exist, yet 5 is accepted: selectUnit stores the id without looking
    // it up.
    EXPECT_EQ(controller->selectUnit(5), kResultOk);
    EXPECT_EQ(controller->getSelectedUnit(), 5);
    UnitID unit = -7;
    EXPECT_EQ(controller->getUnitByBus(kAudio, kInput, 0, 0, unit), kResultFalse);
    EXPECT_EQ(controller->setUnitProgramData(0, 0, nullptr), kResultFalse);

    controller->setComponentHandler(handler.get());
    // Sends the stored selection, so the handler hears of unit 5.
    EXPECT_EQ(controller->reportSelectedUnit(), kResultOk);
    EXPECT_EQ(handler->events(), (std::vector<HandlerEvent> { { HandlerCall::UnitSelection, 5 } }));
    controller->setComponentHandler(nullptr);
}

TEST_F(EditControllerTest, WithoutProgramListsEveryProgramQueryIsRefused)
{
    String128 name {};
    ProgramListInfo list {};
    EXPECT_EQ(controller->getProgramListCount(), 0);
    // This call takes an index into the lists, while the program queries below take a list id
    // first.
    EXPECT_EQ(controller->getProgramListInfo(0, list), kResultFalse);
    EXPECT_EQ(controller->getProgramName(0, 0, name), kResultFalse);
    EXPECT_EQ(controller->getProgramInfo(0, 0, "name", name), kResultFalse);
    EXPECT_EQ(controller->hasProgramPitchNames(0, 0), kResultFalse);
    EXPECT_EQ(controller->getProgramPitchName(0, 0, 60, name), kResultFalse);
    EXPECT_EQ(controller->renameProgram(0, 0, u"x"), kResultFalse);
}

TEST_F(EditControllerTest, ChangedProgramListIsReportedToTheUnitHandler)
{
    ProgramListInfo info {};
    info.id = 12;
    info.programCount = 3;
    IPtr<ProgramList> list = make<ProgramList>(info);
    // The key has to equal info.id, since later queries find the list by that id.
    controller->programLists_.add(12, list);
    EXPECT_EQ(controller->getProgramListCount(), 1);
    ProgramListInfo out {};
    ASSERT_EQ(controller->getProgramListInfo(0, out), kResultOk);
    EXPECT_EQ(out.programCount, 3);
    String128 name {};
    EXPECT_EQ(controller->getProgramName(12, 0, name), kResultFalse) << "the base list knows no programs";

    controller->setComponentHandler(handler.get());
    // The notification carries only the object's FUnknown, from which the controller must work out
    // whether it is a program list. The unit and the null pointer below are not, so exactly one
    // event is expected, with list id 12.
    controller->update(list->unknown(), IDependent::kChanged);
    auto other = make<Unit>(unitInfo(1, 0, u"U"));
    controller->update(other->unknown(), IDependent::kChanged);
    controller->update(nullptr, IDependent::kChanged);
    EXPECT_EQ(
        handler->events(), (std::vector<HandlerEvent> { { HandlerCall::ProgramListChange, 12, 0.0, -1 } }));
    // One reference is the test's and one belongs to programLists_.
    EXPECT_EQ(list->refCount(), 2) << "the lookup of the object adds no lasting reference";
    controller->setComponentHandler(nullptr);
}

// An interface to ask for, with its id kept as words that the test turns into a TUID.
struct ControllerQueryCase {
    const char* name;
    IidWords iid;
};

const ControllerQueryCase kControllerQueries[] = {
    { "IUnitInfo", iidWords(Iid::IUnitInfo) },
    { "IEditController", iidWords(Iid::IEditController) },
    { "IEditController2", iidWords(Iid::IEditController2) },
    { "IPluginBase", iidWords(Iid::IPluginBase) },
    { "IConnectionPoint", iidWords(Iid::IConnectionPoint) },
    { "FUnknown", iidWords(Iid::FUnknown) },
};

class ControllerQueryTest : public ::testing::TestWithParam<ControllerQueryCase> { };

TEST_P(ControllerQueryTest, AnswersWithAReference)
{
    // Uses controllers of its own instead of the fixture, so that the reference counts start at 1
    // with nothing else attached.
    auto controller = make<EditControllerEx1>();
    TUID iid = QB_TUID_W(GetParam().iid);
    void* obj = nullptr;
    ASSERT_EQ(controller->queryInterface(iid, &obj), kResultOk);
    EXPECT_EQ(controller->refCount(), 2);
    // A successful query adds a reference that the caller must give back. The cast from void*
    // works because every interface here derives from FUnknown and begins with its functions.
    static_cast<FUnknown*>(obj)->release();
    auto plain = make<EditController>();
    tresult r = plain->queryInterface(iid, &obj);
    // The unit interface comes with EditControllerEx1; the plain controller answers the other ids
    // but not this one. A refused query hands out no reference, so only the other branch releases.
    if (std::string(GetParam().name) == "IUnitInfo") {
        EXPECT_EQ(r, kNoInterface);
    } else {
        ASSERT_EQ(r, kResultOk);
        static_cast<FUnknown*>(obj)->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ControllerQueryTest, ::testing::ValuesIn(kControllerQueries),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
