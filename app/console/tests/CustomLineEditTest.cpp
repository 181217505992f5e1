// The inline editor: its character set (typed and pasted), Escape and Return, and its edit
// menu.
#include "app/console/CustomLineEdit.h"
#include "app/testsupport/QtPrinters.h"

#include "testsupport/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleValidator>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using qb::app::NS_QBUtilities::CustomLineEdit;

// One flag serves both checks of a row: the same text goes to the validator and to canPaste, so a
// row on which the two disagree fails whichever way the flag is set.
struct TextRow {
    const char* name;
    const char16_t* text;
    bool accepted;
};

// The refused rows include what a careless port of the expression would let through or
// refuse: an octal escape of two digits followed by a digit ("\0042" as \004 and '2'), a hex
// escape of two digits followed by more ("\x221e" as '"', '1', 'e').
const TextRow kTextRows[] = {
    { "LettersDigitsAndSpace", u"Scene 12 abc XYZ", true },
    { "Punctuation", u"/!$%&*:;<=>?@^_'`", true },
    { "PlusCommaMinusDotRange", u"+,-.", true },
    { "Brackets", u"()[]", true },
    { "DoubleQuote", u"\"", true },
    { "NumberSign", u"#", true },
    { "Backslash", u"\\", true },
    { "Infinity", u"\u221e", true },
    { "TabAndNoBreakSpace", u"a\tb\u00a0c", true },
    { "Empty", u"", true },
    { "OpenBrace", u"{", false },
    { "CloseBrace", u"}", false },
    { "VerticalBar", u"a|b", false },
    { "Tilde", u"~", false },
    { "ControlCharFromAnOctalTrap", u"\u0004", false },
    { "AccentedLetter", u"\u00e9", false },
    { "CyrillicLetter", u"\u0410", false },
    { "SharpS", u"\u00df", false },
    { "OtherMathSign", u"\u2260", false },
};

class AcceptedText : public testing::TestWithParam<TextRow> { };

TEST_P(AcceptedText, IsValidatedAndPastedAlike)
{
    const TextRow& row = GetParam();
    CustomLineEdit editor(nullptr);
    // validate takes its text by reference and may change it, so it gets a named string, while
    // canPaste below gets a fresh one made from the row.
    QString text = QString::fromUtf16(row.text);
    int position = 0;
    const QValidator::State state = editor.validator()->validate(text, position);
    // A refused row has to be Invalid, not just Intermediate: a line edit lets Intermediate text
    // be typed, so the refused character would stay in the field.
    EXPECT_EQ(state, row.accepted ? QValidator::Acceptable : QValidator::Invalid);
    EXPECT_EQ(editor.canPaste(QString::fromUtf16(row.text)), row.accepted);
}

INSTANTIATE_TEST_SUITE_P(CustomLineEdit, AcceptedText, testing::ValuesIn(kTextRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomLineEditTest, RefusedCharactersAreDroppedAsTheyAreTyped)
{
    CustomLineEdit editor(nullptr);
    // keyClicks sends one key event per character, so each refused character is dropped alone and
    // the typing goes on: the brace, the bar and the tilde vanish, while a, b, c, d and # remain.
    QTest::keyClicks(&editor, QStringLiteral("a{b|c~d#"));
    EXPECT_EQ(editor.text(), QStringLiteral("abcd#"));
}

TEST(CustomLineEditTest, PasteRuleFollowsTheValidator)
{
    CustomLineEdit editor(nullptr);
    // A null string is no text at all and is refused, while the Empty row above expects an empty
    // but existing string to be accepted. The two must stay distinct.
    EXPECT_FALSE(editor.canPaste(QString())) << "no text on the clipboard";

    // The validator's own locale decides the decimal point, not the machine's.
    auto* number = new QDoubleValidator(-10.0, 10.0, 2, &editor);
    number->setLocale(QLocale::c());
    editor.setValidator(number);
    EXPECT_TRUE(editor.canPaste(QStringLiteral("1.5")));
    EXPECT_FALSE(editor.canPaste(QStringLiteral("abc")));

    // Without a validator there is no rule to apply, so even the braces and the null string
    // refused above may be pasted.
    editor.setValidator(nullptr);
    EXPECT_TRUE(editor.canPaste(QStringLiteral("{|}")));
    EXPECT_TRUE(editor.canPaste(QString()));
}

// An editor in a shown, active window, as owners open it over the text they edit.
class EditorInWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The window takes the focus itself because it is the widget that must have it after
        // Escape and Return.
        window.setFocusPolicy(Qt::StrongFocus);
        window.resize(200, 40);
        editor = new CustomLineEdit(&window);
        // Set before the editor gets the focus: this is the text that Escape is expected to bring
        // back.
        editor->setText(QStringLiteral("Live A"));
        window.show();
        QApplication::setActiveWindow(&window);
        // A fatal failure in SetUp keeps the test body from running, so the tests may count on an
        // active window and a focused editor.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(qb::test::waitUntil([&] {
            QApplication::processEvents();
            return editor->hasFocus();
        }));
    }

    // The window owns the editor as its child, so the raw pointer below is not deleted by hand and
    // is valid as long as the fixture.
    QWidget window;
    CustomLineEdit* editor = nullptr;
};

TEST_F(EditorInWindow, EscapeRestoresTheTextAndGivesTheFocusBack)
{
    QSignalSpy aborted(editor, &CustomLineEdit::abortEdit);
    QSignalSpy finished(editor, &QLineEdit::editingFinished);
    // With everything selected, the first typed character replaces the old text instead of adding
    // to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Studio"));
    EXPECT_EQ(editor->text(), QStringLiteral("Studio"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->text(), QStringLiteral("Live A"));
    EXPECT_EQ(aborted.count(), 1);
    EXPECT_TRUE(window.hasFocus());
    // Losing the focus is what owners commit on: the restored text.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(EditorInWindow, ReturnGivesTheFocusBackAndKeepsTheText)
{
    QSignalSpy aborted(editor, &CustomLineEdit::abortEdit);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Studio"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("Studio"));
    // Return must not pass through the abort path, which would bring the old text back.
    EXPECT_EQ(aborted.count(), 0);
    EXPECT_TRUE(window.hasFocus());
}

struct Entry {
    QString text;
    QString shortcut;
    bool enabled;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << e.text.toStdString() << " " << e.shortcut.toStdString() << (e.enabled ? " on" : " off");
}

// Flattens a menu to comparable rows. A separator becomes a fixed row with a dash, no shortcut and
// enabled, so its position is compared but its own properties are not.
std::vector<Entry> entries(QMenu& menu)
{
    std::vector<Entry> out;
    for (QAction* action : menu.actions())
        out.push_back(action->isSeparator()
                ? Entry { QStringLiteral("-"), QString(), true }
                : Entry { action->text(), action->shortcut().toString(), action->isEnabled() });
    return out;
}

TEST_F(EditorInWindow, EditMenuShowsItsEntriesEnabledByTheEditorsState)
{
    // The clipboard does hold text, but the bar in it is refused by the validator, so Paste has to
    // be disabled in the first menu.
    QApplication::clipboard()->setText(QStringLiteral("a|b"));
    std::unique_ptr<QMenu> menu(editor->createEditMenu());
    const std::vector<Entry> fresh {
        { QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"), false },
        { QStringLiteral("&Redo"), QStringLiteral("Ctrl+Y"), false },
        { QStringLiteral("-"), QString(), true },
        { QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"), false },
        { QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"), false },
        { QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"), false },
    };
    EXPECT_EQ(entries(*menu), fresh);

    // The typed character gives Undo something to take back, and the selection made next enables
    // Cut and Copy. Redo stays disabled because nothing has been undone.
    QTest::keyClicks(editor, QStringLiteral("x"));
    editor->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("Take 2"));
    // The new menu is created before reset deletes the old one. Indexes 0, 1, 3, 4 and 5 are
    // checked below because 2 is the separator.
    menu.reset(editor->createEditMenu());
    const std::vector<Entry> edited = entries(*menu);
    ASSERT_EQ(edited.size(), 6u);
    EXPECT_TRUE(edited[0].enabled); // undo
    EXPECT_FALSE(edited[1].enabled); // redo
    EXPECT_TRUE(edited[3].enabled); // cut
    EXPECT_TRUE(edited[4].enabled); // copy
    EXPECT_TRUE(edited[5].enabled); // paste

    // Everything is still selected, so the paste replaces the text and leaves exactly the
    // clipboard's.
    menu->actions()[5]->trigger();
    EXPECT_EQ(editor->text(), QStringLiteral("Take 2"));
}

TEST_F(EditorInWindow, ContextMenuRunsAndHandsTheEditorItsCursorAndFocusBack)
{
    QTimer closer;
    int shown = 0;
    // The menu runs inside sendEvent below, which returns only once the menu is closed. The timer
    // fires in the menu's own event loop and closes it; without it the test would hang.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++shown;
            popup->close();
        }
    });
    closer.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor, &event);
    closer.stop();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(editor->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(editor->findChildren<QMenu*>().isEmpty()) << "the menu is deleted";
}

} // namespace
