/*
 * Paints menus and menu bars by hand on top of the Fusion style. drawControl sends menu items and
 * menu bar items to their own painters, and what is not handled here falls through to Fusion. A
 * menu item is painted back to front: background, highlight, check mark or icon, text with
 * shortcut, and submenu arrow. Positions are worked out for left to right and mirrored within the
 * item by visualRect.
 */
#include "app/console/CMenuStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace qb::app {

// QProxyStyle takes ownership of the Fusion style created here.
CMenuStyle::CMenuStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QImage CMenuStyle::checkMark(bool checked)
{
    QImage image(9, 9, QImage::Format_RGB32);
    image.fill(checked ? QColor(0x03, 0x94, 0xD0) : QColor(0x72, 0x73, 0x73));
    QPainter painter(&image);
    // Leaves a border one pixel wide in the fill colour. The centre is 5 pixels wide when checked
    // and 3 when not, inside the black 7 by 7 square.
    painter.fillRect(1, 1, 7, 7, Qt::black);
    if (checked)
        painter.fillRect(2, 2, 5, 5, QColor(0x32, 0xF9, 0xFA));
    else
        painter.fillRect(3, 3, 3, 3, QColor(0x32, 0x32, 0x32));
    return image;
}

void CMenuStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == PE_FrameMenu) {
        const QPen old = painter->pen();
        painter->setPen(QColor(kFrame));
        // A one pixel outline extends one pixel past the rectangle's width and height, so it is
        // shrunk to stay inside the menu.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->setPen(old);
        return;
    }
    // Drawing nothing leaves the menu bar with the background behind it.
    if (element == PE_PanelMenuBar)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int CMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Matches the one pixel frame drawn for PE_FrameMenu, so the items start right inside it.
    if (metric == PM_MenuPanelWidth)
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize CMenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    // The minimum of 12 applies to the contents, before the base style adds its own margins.
    if (type == CT_MenuBarItem)
        return QProxyStyle::sizeFromContents(
            type, option, QSize(size.width(), std::max(size.height(), 12)), widget);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CMenuStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item && element == CE_MenuItem) {
        // The item painters change the pen and font and leave them so; save and restore keep that
        // from the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing, false);
        drawMenuItem(item, painter, widget);
        painter->restore();
        return;
    }
    if (item && element == CE_MenuBarItem) {
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing, false);
        drawMenuBarItem(item, painter, widget);
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CMenuStyle::drawMenuItem(
    const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    const QRect r = item->rect;
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    const bool sunken = item->state & State_Sunken;
    painter->fillRect(r, QColor(kItemBackground));

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        int w = 0;
        if (!item->text.isEmpty()) {
            painter->setFont(item->font);
            drawItemText(painter, r.adjusted(5, 0, -5, 0), Qt::AlignLeft | Qt::AlignVCenter, item->palette,
                enabled, item->text, QPalette::Text);
            // The line starts after the text: a text 40 wide gives w = 45, so the line begins 50
            // pixels in. For right to left the same room is kept free at the right end.
            w = item->fontMetrics.horizontalAdvance(item->text) + 5;
        }
        painter->setPen(QColor(kSeparator));
        const int y = (r.top() + r.bottom()) / 2;
        if (item->direction == Qt::LeftToRight)
            painter->drawLine(r.left() + 5 + w, y, r.right() - 5, y);
        else
            painter->drawLine(r.left() + 5, y, r.right() - 5 - w, y);
        return;
    }

    // The corners are inclusive. In an item 100 by 20 at the origin the highlight covers columns 1
    // to 97 and rows 1 to 18, leaving a margin of background.
    if (selected || sunken)
        painter->fillRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 2, r.bottom() - 1)),
            QColor(enabled ? kHighlight : kDisabledHighlight));

    const bool checkable = item->checkType != QStyleOptionMenuItem::NotCheckable;
    const int mid = (r.top() + r.bottom()) / 2;
    // With an icon there is no check mark; the icon's On state and a shift of one pixel show that
    // the item is checked.
    if (checkable && item->icon.isNull()) {
        const QRect square = visualRect(item->direction, r, QRect(r.left() + 9, mid - 4, 9, 9));
        // An enabled item that is held down already shows the checked mark.
        painter->drawImage(square.topLeft(), checkMark(item->checked || (enabled && sunken)));
    }

    // At least 20 wide even when no item has an icon, which leaves room for the check mark at
    // pixels 9 to 17.
    const int column = std::max(item->maxIconWidth, 20);
    if (!item->icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const int extent = pixelMetric(PM_SmallIconSize, item, widget);
        const QPixmap pixmap
            = item->icon.pixmap(QSize(extent, extent), mode, item->checked ? QIcon::On : QIcon::Off);
        // The pixmap can be smaller than the size asked for, so it is centred by its real size.
        QRect iconRect(0, 0, pixmap.width(), pixmap.height());
        iconRect.moveCenter(
            visualRect(item->direction, r, QRect(r.left(), r.top(), column, r.height())).center());
        if (checkable && item->checked)
            iconRect.translate(1, 1);
        painter->drawPixmap(iconRect.topLeft(), pixmap);
    }

    QColor pen(kText);
    if (!enabled)
        pen = QColor(kDisabledText);
    else if (selected || sunken)
        pen = QColor(kSelectedText);
    painter->setPen(pen);

    // Keeps the shortcut's width and 14 more pixels free on the right. For an item 200 wide at the
    // origin, with a column of 20 and a shortcut width of 50, the text starts at 25 and is 111
    // wide.
    const QRect textRect(r.left() + column + 5, r.top() + 2,
        r.width() - (column + 5) - item->reservedShortcutWidth - 14, r.height() - 4);
    int flags
        = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;
    if (!styleHint(SH_UnderlineShortcut, item, widget))
        flags = (flags & ~Qt::TextShowMnemonic) | Qt::TextHideMnemonic;
    QString text = item->text;
    // Qt puts the shortcut after a tab in the item's text. It is drawn from the text rectangle's
    // right edge, and the rest becomes the label.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        const QRect shortcutRect
            = visualRect(item->direction, r, QRect(textRect.topRight(), r.bottomRight()));
        painter->drawText(shortcutRect, flags, text.mid(tab + 1));
        text = text.left(tab);
    }
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->drawText(visualRect(item->direction, r, textRect), flags, text);

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // Half the item's height less 4: an item 24 high gets an arrow of 10 by 10.
        const int dim = (r.height() - 4) / 2;
        const PrimitiveElement arrow = QApplication::layoutDirection() == Qt::RightToLeft
            ? PE_IndicatorArrowLeft
            : PE_IndicatorArrowRight;
        QStyleOptionMenuItem arrowOption = *item;
        arrowOption.rect = visualRect(
            item->direction, r, QRect(r.right() - 7 - dim, r.top() + r.height() / 2 - dim / 2, dim, dim));
        // The copied state is replaced, so the base style does not see the item as selected; the
        // white colour carries that instead.
        arrowOption.state = enabled ? State_Enabled : State_None;
        if (selected)
            arrowOption.palette.setColor(QPalette::ButtonText, Qt::white);
        proxy()->drawPrimitive(arrow, &arrowOption, painter, widget);
    }
}

void CMenuStyle::drawMenuBarItem(
    const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    const bool enabled = item->state & State_Enabled;
    // A disabled entry gets no highlight even when selected.
    if (enabled && (item->state & State_Selected))
        painter->fillRect(item->rect, QColor(kMenuBarSelected));
    int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;
    if (!styleHint(SH_UnderlineShortcut, item, widget))
        flags = (flags & ~Qt::TextShowMnemonic) | Qt::TextHideMnemonic;
    // An icon replaces the entry's text.
    if (!item->icon.isNull()) {
        const int extent = pixelMetric(PM_SmallIconSize, item, widget);
        const QPixmap pixmap
            = item->icon.pixmap(QSize(extent, extent), enabled ? QIcon::Normal : QIcon::Disabled);
        drawItemPixmap(painter, item->rect, Qt::AlignCenter, pixmap);
        return;
    }
    painter->setPen(QColor(enabled ? kMenuBarText : kMenuBarDisabledText));
    painter->drawText(item->rect, flags, item->text);
}

} // namespace qb::app
