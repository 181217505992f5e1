// A bare drop-down box for short choices (effect type, insert point): the selected entry's
// text without a button; a click anywhere in it opens the list, whose rows are always
// left-aligned. The chosen entry's index is written as the parameter's value.
#pragma once

#include "app/console/ComboBoxBase.h"

namespace qb::app {

class PopupMenuBoxController2 : public ComboBoxBase {
    Q_OBJECT
public:
    // reserved is not used.
    PopupMenuBoxController2(
        QWidget* parent, const QRect& geometry, int itemHeight, int spacing, bool reserved = false);
    ~PopupMenuBoxController2() override;

    void addItem(const QString& text, bool italic = false, const QVariant& data = QVariant());
    // Whether a box with one entry (or none) opens at all; set by default.
    void setOpenWithSingleItem(bool open) { openWithSingleItem_ = open; }

protected:
    void drawControl(QPainter* painter) override;
    bool mayOpen() const override;
    QString emptyText() const override { return QString(); }
    Qt::Alignment listAlignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }

private:
    bool openWithSingleItem_ = true;
};

} // namespace qb::app
