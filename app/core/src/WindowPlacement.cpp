/*
 * Centres a parentless window over the active window, or over the remembered main window when the
 * active one is missing, hidden or the window itself.
 */
#include "app/core/WindowPlacement.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qb::app {

namespace {

QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void setMainWindow(QWidget* window)
{
    mainWindow() = window;
}

void placeOverMainWindow(QWidget* window)
{
    if (!window || window->parentWidget())
        return;
    QWidget* anchor = QApplication::activeWindow();
    if (!anchor || anchor == window || !anchor->isVisible())
        anchor = mainWindow();
    if (!anchor || anchor == window || !anchor->isVisible())
        return;
    QRect placed(QPoint(), window->frameGeometry().size());
    placed.moveCenter(anchor->frameGeometry().center());
    // Wholly on the anchor's screen, as far as it fits.
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right() is left + width - 1, hence the + 1: an area from 0 to 1919 and a width
        // of 400 allow a left edge up to 1520. The outer max makes the left edge win when the
        // window is wider than the area.
        placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() - placed.width() + 1)));
        placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() - placed.height() + 1)));
    }
    window->move(placed.topLeft());
}

} // namespace qb::app
