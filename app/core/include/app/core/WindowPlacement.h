// Where a window without a parent opens: over the window the user works in, not at the
// screen's centre, where the window system or Qt would put it.
#pragma once

class QWidget;

namespace qb::app {

// [main-thread] The application's main window, the place of last resort; null forgets it.
// Not owned: a deleted window is forgotten by itself.
void setMainWindow(QWidget* window);

// [main-thread] Centres a window that has no parent over the active window (another one than
// itself), else over the main window; keeps it on that window's screen. Call it once the
// window has its size, from its show event. Nothing for a window with a parent or with
// nowhere to go.
void placeOverMainWindow(QWidget* window);

} // namespace qb::app
