/*
 * Draws and operates the special cells of the update table: a check centred in columns 0 and 1,
 * and a push button in the notes column. The button's state is kept in the model, where
 * editorEvent() writes 1 or 0 as the display value and paint() draws it sunken or raised. Ticks go
 * through the model's check state in the same way.
 */
#include "updater/ItemDelegate.h"

#include "updater/MyTableWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace qb::updater {

namespace {

// Falls back to the application's style when the option names no widget.
int checkMargin(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

} // namespace

// Centres a box five pixels wider than the decoration between equal margins on both sides.
QRect ItemDelegate::checkPaintRect(const QStyleOptionViewItem& option)
{
    const int margin = checkMargin(option);
    const QRect cell = option.rect.adjusted(margin, 0, -margin, 0);
    const QSize size(option.decorationSize.width() + 5, option.decorationSize.height());
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, cell);
}

// Only the left edge moves in, by two margins, so the centre shifts right by one: with a margin of
// 3, six pixels off the left move it by 3. This allows for the margin the standard painting leaves
// before the check inside its box.
QRect ItemDelegate::checkClickRect(const QStyleOptionViewItem& option)
{
    const QRect cell = option.rect.adjusted(2 * checkMargin(option), 0, 0, 0);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, option.decorationSize, cell);
}

void ItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == MyTableWidget::kNotesColumn) {
        QStyleOptionButton button;
        button.rect = option.rect;
        button.text = tr("Release Notes");
        button.palette = option.palette;
        button.fontMetrics = option.fontMetrics;
        button.direction = option.direction;
        // The display value is the pressed flag that editorEvent() stores, and not a text to show.
        button.state = index.data(Qt::DisplayRole).toInt() != 0 ? QStyle::State_Sunken : QStyle::State_Raised;
        if (index.flags() & Qt::ItemIsEnabled)
            button.state |= QStyle::State_Enabled;
        else
            button.palette.setCurrentColorGroup(QPalette::Disabled);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
        return;
    }
    if (index.column() == 0 || index.column() == 1) {
        // The standard painting in a box of the check's size in the middle of the cell.
        QStyleOptionViewItem centred = option;
        // Only the rectangle differs; the copy leaves the caller's option as it was.
        centred.rect = checkPaintRect(option);
        QStyledItemDelegate::paint(painter, centred, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

// Returns true when the model took a change.
bool ItemDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A release over any column ends the press, so this comes before the columns are told apart.
    if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = false;
        pressedRow_ = -1;
    }
    if (index.column() == MyTableWidget::kNotesColumn) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressed_ = true;
            pressedRow_ = index.row();
            return model->setData(index, 1, Qt::DisplayRole);
        case QEvent::MouseButtonRelease:
            return model->setData(index, 0, Qt::DisplayRole);
        case QEvent::MouseMove:
            // While the button is held, only the row where the press began can show as pressed.
            if (pressed_ && index.row() == pressedRow_)
                return model->setData(index, 1, Qt::DisplayRole);
            return false;
        default:
            return false;
        }
    }
    const Qt::ItemFlags flags = model->flags(index);
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !state.isValid())
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The whole cell gets the event, but only a release on the check itself toggles it.
        if (!checkClickRect(option).contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            return false;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
    } else {
        return false;
    }
    // A partly checked state counts as not ticked and so becomes checked.
    const bool ticked = static_cast<Qt::CheckState>(state.toInt()) == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace qb::updater
