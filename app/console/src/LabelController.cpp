/*
 * Shows text over a picture or a plain fill and lets the user edit it in place. Parameter changes
 * replace the text, while a double click leads to startEditing, which lays a line editor over the
 * label. When editing finishes, slotEditingFinished copies the text back, hands the focus on and
 * hides the editor, which is kept for the next edit.
 */
#include "app/console/LabelController.h"

#include "app/console/ParamChangeEvent.h"

#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

namespace {

QRect imageGeometry(QPoint position, const QImage* image, bool twoPictures)
{
    if (!image || image->isNull())
        return QRect(position, QSize(0, 0));
    // Two pictures stacked in one image share its height, so a 40 pixel image makes a 20 pixel
    // label.
    return QRect(position, QSize(image->width(), twoPictures ? image->height() / 2 : image->height()));
}

} // namespace

LabelController::LabelController(QWidget* parent, const QRect& geometry)
    : AbstractController(parent)
    , focusReturnWidget(parent)
{
    setGeometry(geometry);
}

// Only the pointer is kept and the label does not delete the image, so the caller's image must
// outlive it.
LabelController::LabelController(QWidget* parent, QPoint position, QImage* image, bool twoPictures)
    : AbstractController(parent)
    , focusReturnWidget(parent)
    , image_(image)
{
    setGeometry(imageGeometry(position, image, twoPictures));
}

LabelController::LabelController(QWidget* parent, QPoint position, const QString& imagePath, bool twoPictures)
    : AbstractController(parent)
    , ownImage_(imagePath)
    , image_(&ownImage_)
{
    setGeometry(imageGeometry(position, &ownImage_, twoPictures));
}

LabelController::~LabelController()
{
    // The editor is a child widget and is destroyed after this body has run. A late
    // editingFinished must not reach a label that is already partly gone.
    if (editor_)
        disconnect(editor_, nullptr, this, nullptr);
}

void LabelController::paramChangeEvent(ParamChangeEvent* event)
{
    value_ = event->value();
    if (event->text() != text) {
        text = event->text();
        update();
    }
}

void LabelController::drawControl(QPainter* painter)
{
    if (image_ && !image_->isNull()) {
        // A two-picture image: the lower picture is the enabled look.
        const int top = image_->height() > height() && isEnabled() ? height() : 0;
        painter->drawImage(QPoint(0, 0), *image_, QRect(0, top, width(), height()));
    } else {
        const QColor& fill = isEnabled() ? background : disabledBackground;
        if (fill.isValid())
            painter->fillRect(rect(), fill);
    }
    if (text.isEmpty())
        return;
    painter->setFont(font());
    const QColor& pen = isEnabled() ? textColour : disabledTextColour;
    if (pen.isValid())
        painter->setPen(pen);
    painter->drawText(rect(), int(alignment), text);
}

void LabelController::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        startEditing();
}

bool LabelController::startEditing()
{
    if (!editable)
        return false;
    if (editor_) {
        editor_->selectAll();
        editor_->show();
        editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (!isEnabled())
        return false;
    editor_ = new NS_QBUtilities::CustomLineEdit(this);
    editor_->setGeometry(rect());
    editor_->setText(text);
    editor_->setFocusPolicy(Qt::StrongFocus);
    editor_->setAlignment(alignment);
    editor_->setFrame(false);
    editor_->setMaxLength(maxLength);
    editor_->setFont(font());
    QPalette palette = editor_->palette();
    if (textColour.isValid())
        palette.setColor(QPalette::All, editor_->foregroundRole(), textColour);
    if (background.isValid())
        palette.setColor(QPalette::All, editor_->backgroundRole(), background);
    editor_->setPalette(palette);
    editor_->selectAll();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    // Connected last, so that nothing done while setting up the editor can end the edit.
    connect(editor_, &QLineEdit::editingFinished, this, &LabelController::slotEditingFinished);
    return true;
}

void LabelController::slotEditingFinished()
{
    if (!editor_)
        return;
    text = editor_->text();
    update();
    // The focus moves before the editor is hidden, as Qt would otherwise pick the next widget
    // itself. Losing the focus can emit editingFinished again, which just stores the same text.
    if (focusReturnWidget)
        focusReturnWidget->setFocus(Qt::OtherFocusReason);
    editor_->hide();
}

} // namespace qb::app
