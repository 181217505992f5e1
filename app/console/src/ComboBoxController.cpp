/*
 * Paints a box with an image button and, if it is editable, lets the user type over the current
 * entry. A press on the button opens the list through the base class; a press on the text of an
 * editable box starts a CustomLineEdit over it. When that editor finishes, its text goes into the
 * current entry and out with editTextChanged, and the editor is dropped.
 */
#include "app/console/ComboBoxController.h"

#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

ComboBoxController::ComboBoxController(QWidget* parent, const QRect& geometry, QPoint buttonPos,
    const QString& buttonImagePath, int itemHeight, int spacing, bool fourFrameButton)
    : ComboBoxBase(parent, geometry, itemHeight, spacing)
    , buttonPos_(buttonPos)
    , fourFrameButton_(fourFrameButton)
{
    initButton(buttonImagePath);
}

ComboBoxController::ComboBoxController(QWidget* parent, const QRect& geometry, QPoint buttonPos,
    const QString& buttonImagePath, QSize popupSize, QPoint itemOrigin, const QString& itemImagePath,
    const QRect& numberRect, const QRect& itemTextRect, int spacing, bool fourFrameButton)
    : ComboBoxBase(parent, geometry, 0, spacing)
    , buttonPos_(buttonPos)
    , fourFrameButton_(fourFrameButton)
{
    this->popupSize = popupSize;
    itemOrigin_ = itemOrigin;
    itemImagePath_ = itemImagePath;
    numberRect_ = numberRect;
    itemTextRect_ = itemTextRect;
    const QImage rowImage(itemImagePath);
    itemImageWidth_ = rowImage.width();
    // The row image holds two states one above the other, so an image 40 high gives rows of 20.
    itemImageHalfHeight_ = rowImage.height() / 2;
    initButton(buttonImagePath);
}

ComboBoxController::~ComboBoxController()
{
    // The editor's last focus-out must not commit into a box that is going.
    if (editor_) {
        disconnect(editor_, nullptr, this, nullptr);
        delete editor_;
    }
}

void ComboBoxController::initButton(const QString& buttonImagePath)
{
    buttonImage_ = QImage(buttonImagePath);
    const int frames = fourFrameButton_ ? 4 : 3;
    buttonRect_ = QRect(buttonPos_.x(), buttonPos_.y(), buttonImage_.width(), buttonImage_.height() / frames);
    // Needs the width set by the base constructor. Both corners are inclusive: a box of 120 by 20
    // with a button 16 wide gets a text area from (3, 1) to (100, 18), 98 by 18 pixels.
    textRect_ = QRect(QPoint(3, 1), QPoint(width() - buttonImage_.width() - 4, height() - 2));
}

void ComboBoxController::addItem(const QString& text, bool italic, const QVariant& data)
{
    appendItem(text, italic, data);
}

QRect ComboBoxController::hitArea() const
{
    // An editable box opens its list from the button alone, which leaves presses on the text free
    // to start the editor.
    return editable ? buttonRect_ : rect();
}

void ComboBoxController::drawControl(QPainter* painter)
{
    drawBoxBackground(painter);
    if (!buttonImage_.isNull()) {
        // Frame 1 is not used; a three-frame strip has no disabled frame, and nothing is drawn.
        const int frame = buttonRect_.height();
        const int row = !isEnabled() ? 3 : pressed_ ? 2 : 0;
        // Skips a row the strip does not have: 84 pixels in three frames make 28 each, and row 3
        // would need 112.
        if ((row + 1) * frame <= buttonImage_.height())
            painter->drawImage(
                buttonRect_.topLeft(), buttonImage_, QRect(0, row * frame, buttonRect_.width(), frame));
    }
    drawBoxText(painter);
}

void ComboBoxController::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const QPoint p = event->position().toPoint();
    ComboBoxBase::mousePressEvent(event);
    if (editable && event->button() == Qt::LeftButton && !buttonRect_.contains(p) && textRect_.contains(p))
        startTextEdit();
}

void ComboBoxController::startTextEdit()
{
    if (!isEnabled() || !editable || editor_)
        return;
    editor_ = new NS_QBUtilities::CustomLineEdit(this);
    QPalette palette = editor_->palette();
    if (background.isValid())
        palette.setBrush(editor_->backgroundRole(), background);
    if (textColour.isValid())
        palette.setBrush(editor_->foregroundRole(), textColour);
    editor_->setPalette(palette);
    editor_->setGeometry(textRect_);
    // The text must be in place before the focus arrives, as the editor then saves it for Escape.
    editor_->setText(currentText_);
    editor_->setFocusPolicy(Qt::ClickFocus);
    editor_->setAlignment(alignment);
    editor_->setFrame(false);
    // 0 or less keeps the default limit of QLineEdit. A longer text already set is cut to the new
    // limit.
    if (maxLength > 0)
        editor_->setMaxLength(maxLength);
    editor_->setFont(font());
    editor_->selectAll();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    connect(editor_, &QLineEdit::editingFinished, this, &ComboBoxController::slotEditingFinished);
}

void ComboBoxController::slotEditingFinished()
{
    if (!editor_)
        return;
    commitTextEdit();
    // The editor is the sender of this signal and may still be running its key handler, so it
    // cannot be deleted on the spot.
    editor_->deleteLater();
    editor_ = nullptr;
}

void ComboBoxController::commitTextEdit()
{
    if (!editor_)
        return;
    const QString text = editor_->text();
    // Without a current entry this changes nothing, but the signal below still carries the text.
    setItemText(currentIndex_, text);
    currentText_ = text;
    update();
    Q_EMIT editTextChanged(text);
    setFocus(Qt::OtherFocusReason);
}

} // namespace qb::app
