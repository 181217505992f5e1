/*
 * Text box that works as a vertical slider: dragging, the wheel, the keys or a typed entry change
 * its integer value. These user changes meet in setSliderValue, which stores the value, passes it
 * to setValue and emits valueChanged. A change arriving as a ParamChangeEvent takes another way
 * and only updates what is stored and shown. An unbound box shows its number, while a bound one
 * shows the text that comes with the event or that the memory interface formats.
 */
#include "app/console/TextSliderController.h"

#include "app/console/CustomLineEdit.h"
#include "app/console/ParamChangeEvent.h"
#include "app/console/QBUtilities.h"
#include "app/core/ComStrings.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

TextSliderController::TextSliderController(QWidget* parent, const QRect& geometry)
    : AbstractController(parent)
{
    setMouseTracking(true);
    setGeometry(geometry);
    // A click gives the focus that the arrow and page keys need.
    setFocusPolicy(Qt::ClickFocus);
}

int TextSliderController::minimumValue()
{
    if (!isBound())
        return fallbackMinimum;
    int min = 0, max = 0;
    // A bound box whose range cannot be read gets 0 here and in maximumValue, so stepping then
    // leads to 0.
    return getRange(&min, &max, nullptr) ? min : 0;
}

int TextSliderController::maximumValue()
{
    if (!isBound())
        return fallbackMaximum;
    int min = 0, max = 0;
    return getRange(&min, &max, nullptr) ? max : 0;
}

void TextSliderController::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void TextSliderController::setSliderValue(int v)
{
    // An unchanged value ends here, so it is neither written nor signalled again.
    if (v == value_)
        return;
    value_ = v;
    ensureFaderLink();
    setValue(value_);
    Q_EMIT valueChanged(value_);
    if (!isBound())
        setText(QString::number(value_));
}

void TextSliderController::stepBy(int delta)
{
    // std::clamp needs an upper end no lower than the lower one, which std::max ensures. With a
    // maximum of 100, 95 plus 10 gives 100.
    setSliderValue(std::clamp(value_ + delta, minimumValue(), std::max(minimumValue(), maximumValue())));
}

void TextSliderController::drawControl(QPainter* painter)
{
    if (background.isValid())
        painter->fillRect(rect(), background);
    const QColor pen = !isEnabled() && disabledTextColour.isValid() ? disabledTextColour : textColour;
    if (pen.isValid())
        painter->setPen(pen);
    painter->setFont(font());
    painter->drawText(rect(), int(alignment), text_);
}

void TextSliderController::paramChangeEvent(ParamChangeEvent* event)
{
    // Stored directly, since setSliderValue would write the value back and emit valueChanged.
    value_ = event->value();
    setText(event->text());
}

void TextSliderController::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!isEnabled() || event->button() != Qt::LeftButton || !rect().contains(p))
        return;
    // A click with Control alone restores the default and starts no drag.
    if (NS_QBUtilities::keyboardModifiersAre(Qt::ControlModifier)) {
        int def = 0;
        if (getDefaultValue(&def, nullptr))
            setSliderValue(def);
        return;
    }
    // During a drag the value is always the start value plus the offset collected since, so
    // fractions are not lost between moves.
    dragging_ = true;
    dragOffset_ = 0.0;
    dragStartValue_ = value_;
    setCursor(Qt::BlankCursor);
    cursorHidden_ = true;
    pressGlobalPos_ = mapToGlobal(p);
    lastLocalPos_ = p;
}

void TextSliderController::mouseMoveEvent(QMouseEvent* event)
{
    if (!isEnabled() || !dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    const double factor = NS_QBUtilities::keyboardModifiersAre(Qt::ShiftModifier) ? 0.25 : 1.0;
    // Moving up lowers y and so raises the value. With Shift, 6 pixels up from 50 add 1.5 and give
    // 51; 2 more make the offset 2.0 and give 52.
    dragOffset_ += factor * (lastLocalPos_.y() - event->position().toPoint().y());
    // Clamped at the ends, so that moving back acts at once.
    const int min = minimumValue(), max = maximumValue();
    // From 90 with a maximum of 100, 25 pixels up leave an offset of 10, and one pixel back down
    // already gives 99.
    if (min > dragStartValue_ + dragOffset_)
        dragOffset_ = min - dragStartValue_;
    if (max < dragStartValue_ + dragOffset_)
        dragOffset_ = max - dragStartValue_;
    setSliderValue(dragStartValue_ + int(dragOffset_));
    // The hidden pointer stays where the drag began, so no screen edge ends the drag.
    if (QCursor::pos() != pressGlobalPos_)
        QCursor::setPos(pressGlobalPos_);
    // Distances are measured from where the pointer was put back, so the move event caused by
    // setPos adds nothing.
    lastLocalPos_ = mapFromGlobal(pressGlobalPos_);
}

void TextSliderController::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is not checked: once a drag is on, a release anywhere must end it and show the
    // pointer again.
    if (!isEnabled() || !dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    if (QCursor::pos() != pressGlobalPos_)
        QCursor::setPos(pressGlobalPos_);
    unsetCursor();
    cursorHidden_ = false;
}

void TextSliderController::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only one editor at a time; while editor_ is set, a further double click does nothing.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !editor_)
        startEditing();
}

void TextSliderController::wheelEvent(QWheelEvent* event)
{
    if (isEnabled() && rect().contains(event->position().toPoint())) {
        // One wheel notch is 120, and finer devices send less. Three events of 50 add up to 150,
        // which makes one step and keeps 30 for the next event. Turning down works alike, with a
        // negative remainder.
        const int sum = event->angleDelta().y() + wheelRemainder_;
        wheelRemainder_ = sum % 120;
        stepBy(sum / 120);
    }
    setFocus(Qt::OtherFocusReason);
}

void TextSliderController::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(1);
        break;
    case Qt::Key_Down:
        stepBy(-1);
        break;
    case Qt::Key_PageUp:
        stepBy(10);
        break;
    case Qt::Key_PageDown:
        stepBy(-10);
        break;
    default:
        break; // consumed
    }
}

void TextSliderController::startEditing()
{
    // A child of this box, laid over all of it, with the same font and colours, so that the text
    // seems to be edited in place.
    auto* editor = new NS_QBUtilities::CustomLineEdit(this);
    editor->setGeometry(rect());
    editor->setText(text_);
    editor->setFocusPolicy(Qt::ClickFocus);
    editor->setAlignment(Qt::AlignCenter);
    editor->setFrame(false);
    editor->setMaxLength(maxLength);
    editor->setFont(font());
    QPalette palette = editor->palette();
    if (textColour.isValid())
        palette.setBrush(editor->foregroundRole(), textColour);
    if (background.isValid())
        palette.setBrush(editor->backgroundRole(), background);
    editor->setPalette(palette);
    // With everything selected, the first key typed replaces the old text.
    editor->selectAll();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    connect(editor, &QLineEdit::editingFinished, this, &TextSliderController::slotEditingFinished);
    editor_ = editor;
}

void TextSliderController::slotEditingFinished()
{
    // editingFinished can come twice, for Return and again when commit takes the focus away.
    // editor_ is cleared before commit, so the second call stops here.
    if (!editor_)
        return;
    const QString typed = editor_->text();
    NS_QBUtilities::CustomLineEdit* editor = editor_;
    editor_ = nullptr;
    // The editor is still emitting the signal that led here, so it must not be deleted at once.
    editor->deleteLater();
    commit(typed);
}

void TextSliderController::commit(const QString& typed)
{
    // An empty entry keeps the value and only gives the focus back.
    if (!typed.isEmpty()) {
        if (!isBound()) {
            setText(typed);
            // A number as typed, truncated; anything else is 0. Not clamped: an unbound box
            // shows what it was given.
            bool ok = false;
            const double number = typed.toDouble(&ok);
            setSliderValue(ok ? int(number) : 0);
        } else if (IQBMemAPI* api = memoryApi()) {
            char16_t* wide = NS_QBUtilities::qStringToCoTaskMem(typed);
            std::int32_t v = 0;
            char16_t* formatted = nullptr;
            // The text is parsed to a value and that value is formatted again, so the box shows
            // the interface's own spelling. If either call fails, text and value stay as they
            // were.
            if (SUCCEEDED(api->getValueFromText(address(), channel(), wide, &v))
                && SUCCEEDED(api->getValueText(address(), channel(), v, &formatted))) {
                setText(NS_QBUtilities::wideToQString(formatted));
                setSliderValue(v);
            }
            // Runs on failure too; formatted is then possibly still null, which CoTaskMemFree
            // accepts.
            CoTaskMemFree(formatted);
            CoTaskMemFree(wide);
            api->Release();
        }
    }
    setFocus(Qt::OtherFocusReason);
}

} // namespace qb::app
