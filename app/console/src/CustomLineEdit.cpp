/*
 * A line editor that takes a fixed set of characters, offers its own edit menu and hands the focus
 * back to its parent on Enter or Escape. The text is saved when the focus arrives, and Escape
 * restores it before the focus leaves. The menu asks canPaste() whether the current validator
 * would take the clipboard text.
 */
#include "app/console/CustomLineEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleValidator>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace qb::app::NS_QBUtilities {

namespace {

// Unicode white space for \s, as the characters the editor has always taken.
constexpr auto kPatternOptions = QRegularExpression::UseUnicodePropertiesOption;

} // namespace

// Inside the brackets +-. is a range that covers plus, comma, hyphen and full stop; it is what
// lets the hyphen in. Braces, the vertical bar and the tilde are not accepted. The star at the end
// lets an empty text pass.
QString CustomLineEdit::acceptedPattern()
{
    // Code points are written \x{...}: in this syntax an octal escape takes at most three
    // digits and \xhh two, so "\0042" or "\x221e" would name other characters.
    return QStringLiteral("([A-Z]|[a-z]|[0-9]|[\\s]|[/!$%&*+-.,:;<=>?@^_'`]|[\\(]|[\\)]|[\\[]|[\\]]"
                          "|[\\x{22}]|[\\x{23}]|[\\x{5C}]|[\\x{221E}])*");
}

CustomLineEdit::CustomLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(acceptedPattern(), kPatternOptions), this));
}

CustomLineEdit::~CustomLineEdit() = default;

bool CustomLineEdit::canPaste(const QString& clipboardText) const
{
    const QValidator* current = validator();
    if (const auto* rx = qobject_cast<const QRegularExpressionValidator*>(current)) {
        // A null string must be refused here, since the pattern would match it as an empty text.
        if (clipboardText.isNull())
            return false;
        const QRegularExpression& expression = rx->regularExpression();
        // Without the anchors the starred group would match any text, if need be with an empty
        // part of it; "a~b" would pass because of its "a".
        const QRegularExpression whole(
            QRegularExpression::anchoredPattern(expression.pattern()), expression.patternOptions());
        return whole.match(clipboardText).hasMatch();
    }
    if (const auto* number = qobject_cast<const QDoubleValidator*>(current)) {
        QString text = clipboardText;
        int position = 0;
        // Intermediate is not enough: a lone minus sign could still become a number but is not
        // one.
        return number->validate(text, position) == QValidator::Acceptable;
    }
    return true;
}

QMenu* CustomLineEdit::createEditMenu()
{
    QMenu* menu = createStandardContextMenu();
    menu->clear();
    menu->setFont(font());
    const auto add = [&](const QString& text, auto slot, const QString& shortcut, bool enabled) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot);
        action->setShortcut(QKeySequence(shortcut));
        action->setEnabled(enabled);
        return action;
    };
    add(QStringLiteral("&Undo"), &QLineEdit::undo, QStringLiteral("Ctrl+Z"), isUndoAvailable());
    add(QStringLiteral("&Redo"), &QLineEdit::redo, QStringLiteral("Ctrl+Y"), isRedoAvailable());
    QAction* cut = add(QStringLiteral("Cu&t"), &QLineEdit::cut, QStringLiteral("Ctrl+X"), hasSelectedText());
    // Inserted before Cut, so the line parts Undo and Redo from the clipboard actions.
    menu->insertSeparator(cut);
    add(QStringLiteral("&Copy"), &QLineEdit::copy, QStringLiteral("Ctrl+C"), hasSelectedText());
    const QClipboard* clipboard = QGuiApplication::clipboard();
    add(QStringLiteral("&Paste"), &QLineEdit::paste, QStringLiteral("Ctrl+V"),
        !clipboard || canPaste(clipboard->text()));
    return menu;
}

void CustomLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // The old text goes back before the focus moves, so a receiver that reads the editor when
        // the focus is lost finds the restored text.
        setText(savedText_);
        Q_EMIT abortEdit();
        if (QWidget* parent = parentWidget())
            parent->setFocus(Qt::OtherFocusReason);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QWidget* parent = parentWidget())
            parent->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    QWidget::keyReleaseEvent(event);
}

void CustomLineEdit::focusInEvent(QFocusEvent* event)
{
    // Renewed at each focus-in, so Escape returns to the text of the latest one, not of the first.
    savedText_ = text();
    QLineEdit::focusInEvent(event);
}

void CustomLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
}

void CustomLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu may be deleted while it runs (the editor closing under it).
    QPointer<QMenu> menu = createEditMenu();
    setCursor(Qt::ArrowCursor);
    menu->exec(event->globalPos());
    // The menu is a child of the editor, so if it is gone the editor may be gone too, and no
    // member may be touched.
    if (menu) {
        setCursor(Qt::IBeamCursor);
        setFocus(Qt::OtherFocusReason);
        delete menu;
    }
}

} // namespace qb::app::NS_QBUtilities
