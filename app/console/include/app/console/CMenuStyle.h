// The style of the application's menus: dark items with a blue highlight, a white frame and
// the console's own check marks, over the platform's Fusion style. The owner of a QMenu sets
// it with QWidget::setStyle and keeps it alive while the menu exists.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QStyleOptionMenuItem;

namespace qb::app {

class CMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    CMenuStyle();

    // The colours of the menus (opaque RGB).
    static constexpr QRgb kItemBackground = 0xFF333333; // 51, 51, 51
    static constexpr QRgb kHighlight = 0xFF0394D0; // 3, 148, 208
    static constexpr QRgb kDisabledHighlight = 0xFF666666; // 102, 102, 102
    static constexpr QRgb kText = 0xFF999999; // 153, 153, 153
    static constexpr QRgb kSelectedText = 0xFFFFFFFF;
    static constexpr QRgb kDisabledText = 0xFF000000;
    static constexpr QRgb kSeparator = 0xFF999999;
    static constexpr QRgb kFrame = 0xFFFFFFFF;
    static constexpr QRgb kMenuBarSelected = 0xFF000000;
    static constexpr QRgb kMenuBarText = 0xFFFFFFFF;
    static constexpr QRgb kMenuBarDisabledText = 0xFF002839; // 0, 40, 57

    // The 9 x 9 check marks of checkable items.
    static QImage checkMark(bool checked);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    // A menu's frame is one pixel wide (the base style leaves no room for it).
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;

private:
    void drawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    void drawMenuBarItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
};

} // namespace qb::app
