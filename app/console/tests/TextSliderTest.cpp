// The text slider: drags clamped at the ends, Shift fine steps, the wheel's remainder,
// Ctrl-click, the fader link, and typed values: unbound as numbers, bound through the real
// server's text conversion.
#include "app/console/CustomLineEdit.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "app/console/testsupport/WidgetKit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

namespace qb::app {
namespace {

constexpr QRect kSliderGeometry(0, 0, 40, 12);
constexpr QPoint kPress(20, 6);

class TextSliderTest : public testing::Test {
protected:
    // The override outlives a single slider, so it is lifted after each test, failed ones
    // included; otherwise the next test would start with Shift or Ctrl held.
    void TearDown() override { NS_QBUtilities::setKeyboardModifiersOverride(std::nullopt); }
    // Vertical moves, each counted from the press point where the pointer is held.
    void drag(TextSliderController& slider, int up, int steps)
    {
        // The moves all go to the same point, and each adds the full distance again: up 1 with 40
        // steps is 40 pixels of travel. Screen y grows downwards, hence the minus.
        for (int i = 0; i < steps; ++i)
            test::move(&slider, kPress - QPoint(0, up));
    }
    // Types text into a freshly opened editor and finishes the edit.
    void type(TextSliderController& slider, const QString& text)
    {
        test::doubleClick(&slider, kPress);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_NE(slider.editor(), nullptr);
        slider.editor()->setText(text);
        // Emitting the signal directly stands for Return or a loss of focus, so the edit ends
        // without real keyboard focus.
        Q_EMIT slider.editor()->editingFinished();
        QCoreApplication::sendPostedEvents();
    }

    QWidget parent;
};

// From 100, forty steps up stop at 127, and three down must give 124. If the overshoot to 140 were
// remembered, the value would still be 127 after them.
TEST_F(TextSliderTest, DragStopsAtTheEndsAndComesBackAtOnce)
{
    TextSliderController slider(&parent, kSliderGeometry);
    slider.setSliderValue(100);
    test::press(&slider, kPress);
    EXPECT_EQ(slider.cursor().shape(), Qt::BlankCursor);
    drag(slider, 1, 40);
    EXPECT_EQ(slider.value(), 127);
    drag(slider, -1, 3);
    EXPECT_EQ(slider.value(), 124);
    test::release(&slider, kPress);
    EXPECT_NE(slider.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(slider.text(), QStringLiteral("124"));
}

TEST_F(TextSliderTest, ShiftMovesAQuarterStepPerPixelAndOnlyExactShiftCounts)
{
    TextSliderController slider(&parent, kSliderGeometry);
    slider.setSliderValue(10);
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ShiftModifier));
    test::press(&slider, kPress);
    // Three pixels gather 0.75 of a step and change nothing; the fourth completes it and gives 11.
    // With Ctrl added, the next two pixels count as whole steps and give 13.
    drag(slider, 1, 3);
    EXPECT_EQ(slider.value(), 10);
    drag(slider, 1, 1);
    EXPECT_EQ(slider.value(), 11);
    // Shift let go: the offset gathered so far stays.
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ShiftModifier | Qt::ControlModifier));
    drag(slider, 1, 2);
    EXPECT_EQ(slider.value(), 13);
    test::release(&slider, kPress);
    // Ctrl with Shift on the press starts a drag, not a reset.
    test::press(&slider, kPress);
    drag(slider, 1, 1);
    EXPECT_EQ(slider.value(), 14);
    test::release(&slider, kPress);
}

TEST_F(TextSliderTest, WheelKeepsTheRemainderAndKeysStep)
{
    TextSliderController slider(&parent, kSliderGeometry);
    slider.setSliderValue(50);
    test::wheel(&slider, 60);
    EXPECT_EQ(slider.value(), 50);
    test::wheel(&slider, 60);
    EXPECT_EQ(slider.value(), 51);
    // The two halves of 60 made one full step and left nothing over. Now -200 takes one step of
    // 120 and keeps -80.
    test::wheel(&slider, -200);
    EXPECT_EQ(slider.value(), 50);
    test::wheel(&slider, 80); // -80 + 80: nothing left
    EXPECT_EQ(slider.value(), 50);
    // One unit short of a step, so the value must hold; the keys that follow then take it from 50
    // to 59 in total.
    test::wheel(&slider, 119);
    EXPECT_EQ(slider.value(), 50);
    test::key(&slider, Qt::Key_PageUp);
    test::key(&slider, Qt::Key_Down);
    test::key(&slider, Qt::Key_Left);
    EXPECT_EQ(slider.value(), 59);
}

// A fraction is cut off, empty text leaves the value alone, and text that is no number counts as
// 0. That makes two change signals: to 12 and to 0.
TEST_F(TextSliderTest, UnboundTypingTakesTheNumberTruncated)
{
    TextSliderController slider(&parent, kSliderGeometry);
    QSignalSpy changed(&slider, &TextSliderController::valueChanged);
    type(slider, QStringLiteral("12.7"));
    EXPECT_EQ(slider.value(), 12);
    EXPECT_EQ(slider.text(), QStringLiteral("12"));
    type(slider, QString());
    EXPECT_EQ(slider.value(), 12);
    type(slider, QStringLiteral("abc"));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(slider.editor(), nullptr);
}

TEST_F(TextSliderTest, CtrlClickWritesTheDefaultAndTheLevelSwitchesTheLinkFirst)
{
    // Declared before the slider bound to it, so it is still there when the slider is destroyed.
    test::FakeMemApi fake;
    QWidget host;
    fake.setStoredValue(10, 3, 40);
    fake.setStoredValue(1, 3, 0);
    fake.setDefault(10, 103);
    TextSliderController slider(&host, kSliderGeometry);
    slider.bindParameter(10, 3, &fake);
    QCoreApplication::sendPostedEvents();
    // Drops the calls made while binding, so that only the writes of the click are compared.
    fake.clearCalls();
    NS_QBUtilities::setKeyboardModifiersOverride(int(Qt::ControlModifier));
    test::press(&slider, kPress);
    // Order matters here: the write of 1 to address 1 has to come before the default 103 goes to
    // address 10.
    EXPECT_EQ(test::writes(fake), (std::vector<std::pair<int, int>> { { 1, 1 }, { 10, 103 } }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(slider.text(), QStringLiteral("103"));
}

// Typed texts against the server's own conversion.
struct TypedCase {
    const char* name;
    std::uint16_t address;
    const char16_t* typed;
    int value; // the value afterwards
    const char16_t* shown; // the text afterwards
};

class TextSliderServerTest : public TextSliderTest, public testing::WithParamInterface<TypedCase> {
protected:
    void SetUp() override
    {
        // Reference counted: TearDown gives it back with Release rather than delete. GoogleTest
        // runs TearDown even after a failed SetUp, so a failed initialize is cleaned up too.
        api = new mem::MemAPI(test::FakeModelService::create);
        ASSERT_EQ(api->initialize(), S_OK);
    }
    void TearDown() override
    {
        TextSliderTest::TearDown();
        if (api)
            api->Release();
    }
    mem::MemAPI* api = nullptr;
};

TEST_P(TextSliderServerTest, TakesWhatTheServerAccepts)
{
    const TypedCase& c = GetParam();
    // Start from a value the cases never type.
    ASSERT_EQ(api->setValue(c.address, 0, c.address == mem::ChSendMixBus1Pan ? 3 : 50, 0, 0, false), S_OK);
    {
        TextSliderController slider(&parent, kSliderGeometry);
        slider.bindParameter(c.address, 0, api);
        QCoreApplication::sendPostedEvents();
        type(slider, QString::fromUtf16(c.typed));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(slider.value(), c.value);
        EXPECT_EQ(slider.text(), QString::fromUtf16(c.shown));
        // Reads the value back from the server, so a slider that changed only its own display
        // would fail.
        std::int32_t stored = 0;
        ASSERT_EQ(api->getValue(c.address, 0, &stored, 0), S_OK);
        EXPECT_EQ(stored, c.value);
    }
}

// Texts are in the displayed scale, not the stored one: "0" stores 103 and "-inf" stores 0. An
// unknown word is refused, while a number out of range is clamped, as 40 becomes 16.
INSTANTIATE_TEST_SUITE_P(Texts, TextSliderServerTest,
    testing::Values(TypedCase { "LevelUnity", mem::ChSendMixBus1Level, u"0", 103, u"0.00" },
        TypedCase { "LevelTop", mem::ChSendMixBus1Level, u"6", 127, u"6.00" },
        TypedCase { "LevelMinusInfinity", mem::ChSendMixBus1Level, u"-inf", 0, u"-\u221E" },
        TypedCase { "LevelRefused", mem::ChSendMixBus1Level, u"loud", 50, u"-16.50" },
        TypedCase { "PanLeftWord", mem::ChSendMixBus1Pan, u"l5", -5, u"L5" },
        TypedCase { "PanClamped", mem::ChSendMixBus1Pan, u"40", 16, u"R16" },
        TypedCase { "PanCentre", mem::ChSendMixBus1Pan, u"C", 0, u"C" },
        TypedCase { "PanEmptyChangesNothing", mem::ChSendMixBus1Pan, u"", 3, u"R3" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::app
