// Draws the confirmation dialog's check boxes in the middle of their cells and its release-notes
// cells as push buttons, which look pressed while the mouse button is held on them.
#pragma once

#include <QStyledItemDelegate>

namespace qb::updater {

class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a check box of a cell is drawn, and where a click toggles it.
    static QRect checkPaintRect(const QStyleOptionViewItem& option);
    static QRect checkClickRect(const QStyleOptionViewItem& option);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    bool pressed_ = false;
    int pressedRow_ = -1;
};

} // namespace qb::updater
