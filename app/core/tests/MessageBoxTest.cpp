// The application's message box: its default-button rule, title and answers, with every box
// answered by the test.
#include "app/core/MyMessageBox.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using qb::app::MyMessageBox;
using qb::test::ScriptedMessageBoxes;
using Button = QMessageBox::StandardButton;
using Buttons = QMessageBox::StandardButtons;

// One case of the default-button rule: the buttons shown, the default asked for, and the one the
// box should end up with.
struct DefaultRow {
    const char* name;
    Buttons buttons;
    Button given;
    Button expected; // NoButton: the box has no default button
};

// With no default given, an accepting button is taken, and the one with the higher enum value if
// there are two: Save (0x800) beats Ok (0x400). Cancel has a higher value than Ok yet does not
// win, so the value alone does not decide. Yes with No gets no default. A given button wins if it
// is shown; if it is not, there is no fallback to the rule.
const DefaultRow kDefaultRows[] = {
    { "YesNoWithoutDefaultHasNone", QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
        QMessageBox::NoButton },
    { "OkSaveTakesTheHigherSave", QMessageBox::Ok | QMessageBox::Save, QMessageBox::NoButton,
        QMessageBox::Save },
    { "OkOpenTakesTheHigherOpen", QMessageBox::Ok | QMessageBox::Open, QMessageBox::NoButton,
        QMessageBox::Open },
    { "OkCancelTakesOk", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, QMessageBox::Ok },
    { "SaveDiscardCancelTakesSave", QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::NoButton, QMessageBox::Save },
    { "GivenNoAmongYesNo", QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No },
    { "GivenCancelOverAnAcceptButton", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
        QMessageBox::Cancel },
    { "GivenButtonNotShownGivesNone", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Yes,
        QMessageBox::NoButton },
};

class DefaultButton : public testing::TestWithParam<DefaultRow> { };

TEST_P(DefaultButton, FollowsTheRule)
{
    const DefaultRow& row = GetParam();
    MyMessageBox box(nullptr, QMessageBox::Question, QStringLiteral("?"), row.buttons, row.given);
    // Null when the box has no default button, which is what the rows expecting NoButton check.
    QPushButton* chosen = box.defaultButton();
    if (row.expected == QMessageBox::NoButton)
        EXPECT_EQ(chosen, nullptr);
    else
        EXPECT_EQ(chosen, box.button(row.expected));
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(MessageBox, DefaultButton, testing::ValuesIn(kDefaultRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxTest, HasTheApplicationTitleAndAFixedSize)
{
    MyMessageBox box(nullptr, QMessageBox::Warning, QStringLiteral("Invalid file."), QMessageBox::Ok,
        QMessageBox::NoButton);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(box.text(), QStringLiteral("Invalid file."));
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
}

// File names end up in these texts. Under Qt's automatic format, the font tag would be taken as
// rich text and vanish from the name shown.
TEST(MessageBoxTest, MarkupInATextIsShownAsWritten)
{
    const QString text
        = QStringLiteral("Failed to load \"<font size=7 color=red>notes</font>.pdf\" document.");
    MyMessageBox box(nullptr, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::NoButton);
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    // This is the object name Qt gives to the label inside a message box. Checking the label
    // covers what is really displayed, not just the property of the box.
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // Stops the test here, since the next lines dereference the label.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
}

TEST(MessageBoxTest, AnswersWithTheClickedButtonOrCancelWhenTheBoxCannotRun)
{
    ScriptedMessageBoxes boxes;
    // The answer differs from the default button Yes, so the result below cannot come from the
    // default.
    boxes.answer(QMessageBox::No);
    EXPECT_EQ(MyMessageBox::question(nullptr, QStringLiteral("Initialize all scenes?"),
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
        QMessageBox::No);
    boxes.answer(QMessageBox::NoButton); // the box fails to run
    // The box shows Ok alone, yet the result is Cancel, so a caller can tell a box that never ran
    // from one that was confirmed.
    EXPECT_EQ(MyMessageBox::warning(nullptr, QStringLiteral("Invalid file.")), QMessageBox::Cancel);

    // Has to hold before the entries are indexed. The box that failed to run is recorded as well,
    // which makes two.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.shown()[0].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(boxes.shown()[1].icon, QMessageBox::Warning);
    // No buttons were passed to warning(), so this checks its default set.
    EXPECT_EQ(boxes.shown()[1].buttons, Buttons(QMessageBox::Ok));
}

} // namespace
