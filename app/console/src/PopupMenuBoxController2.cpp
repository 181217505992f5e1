/*
 * Combo box on top of ComboBoxBase that sets where its text goes and can keep its list shut when
 * there is no choice to make.
 */
#include "app/console/PopupMenuBoxController2.h"

namespace qb::app {

PopupMenuBoxController2::PopupMenuBoxController2(
    QWidget* parent, const QRect& geometry, int itemHeight, int spacing, bool)
    : ComboBoxBase(parent, geometry, itemHeight, spacing)
{
    // Both corners count: a 100 by 20 box gives (0,1) to (99,19), leaving out the top pixel row.
    textRect_ = QRect(QPoint(0, 1), QPoint(geometry.width() - 1, geometry.height() - 1));
}

PopupMenuBoxController2::~PopupMenuBoxController2() = default;

void PopupMenuBoxController2::addItem(const QString& text, bool italic, const QVariant& data)
{
    appendItem(text, italic, data);
}

bool PopupMenuBoxController2::mayOpen() const
{
    return ComboBoxBase::mayOpen() && (openWithSingleItem_ || count() > 1);
}

void PopupMenuBoxController2::drawControl(QPainter* painter)
{
    drawBoxBackground(painter);
    drawBoxText(painter);
}

} // namespace qb::app
