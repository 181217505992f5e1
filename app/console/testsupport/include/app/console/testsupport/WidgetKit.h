// What the widget tests of the console and the areas built from it share: strips whose every frame is filled
// with a colour that encodes its index (the image generator's frame codes), so one pixel of a grab tells
// which frame a widget drew; and mouse and wheel input sent straight to a widget, button states included.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace qb::test {

class FakeMemApi;

// The setValue calls the fake received, in order: (address, value).
std::vector<std::pair<int, int>> writes(const FakeMemApi& fake);
// Only their values.
std::vector<int> writtenValues(const FakeMemApi& fake);

// columns x frames cells of w x h; the cell of column c, frame k encodes c * 1000 + k.
QImage frameStrip(int w, int h, int frames, int columns = 1);
// The strip saved as a PNG in a folder that lives as long as the test program.
QString savedFrameStrip(int w, int h, int frames, int columns = 1);
// The code of the pixel at p of the widget's rendering; -1 for a colour that is no code.
int drawnFrame(QWidget* widget, QPoint p = QPoint(1, 1));

// Left-button input at p (widget coordinates). move() holds the left button.
void press(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton);
void move(QWidget* widget, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton);
void release(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton);
// The point at half the widget's width and height; a left press and release there.
QPoint middle(QWidget* widget);
void clickMiddle(QWidget* widget);
// As a user's double click arrives: press, release, double click, release.
void doubleClick(QWidget* widget, QPoint p);
void wheel(QWidget* widget, int delta, QPoint p = QPoint(1, 1));
void key(QWidget* widget, int key);

} // namespace qb::test
