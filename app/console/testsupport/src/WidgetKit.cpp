/*
 * Paints strips whose pixels carry the number of their cell, reads such a number back from a
 * widget's rendering, and sends hand-made mouse, wheel and key events to widgets. frameStrip
 * encodes with frameCodeRgb and drawnFrame decodes with frameCodeIndex, so the two must stay a
 * pair. Events go through sendEvent, which returns once the widget has handled them, so a test can
 * check the effect on its next line.
 */
#include "app/console/testsupport/WidgetKit.h"

#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/draw/FrameCode.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

namespace qb::test {

std::vector<std::pair<int, int>> writes(const FakeMemApi& fake)
{
    std::vector<std::pair<int, int>> out;
    // Arguments 0 and 2 are the address and the value; the channel between them is dropped, so
    // writes to two channels of one address look alike.
    for (const FakeMemCall& call : fake.calls())
        if (call.op == "setValue")
            out.emplace_back(int(call.args.at(0)), int(call.args.at(2)));
    return out;
}

std::vector<int> writtenValues(const FakeMemApi& fake)
{
    std::vector<int> out;
    for (const auto& [address, value] : writes(fake))
        out.push_back(value);
    return out;
}

QImage frameStrip(int w, int h, int frames, int columns)
{
    QImage image(w * columns, h * frames, QImage::Format_RGB32);
    // With cells of 10 x 20, column 1, frame 2 fills x 10..19 and y 40..59 with code 1002. Frames
    // must stay below 1000, or frame 1000 of column 0 would share its code with frame 0 of column
    // 1.
    for (int c = 0; c < columns; ++c)
        for (int k = 0; k < frames; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixel(c * w + x, k * h + y, 0xFF000000u | qb::draw::frameCodeRgb(c * 1000 + k));
    return image;
}

QString savedFrameStrip(int w, int h, int frames, int columns)
{
    // The file name holds the four sizes, so a strip is drawn once and later calls with the same
    // sizes reuse the file.
    static QTemporaryDir dir;
    const QString path
        = dir.filePath(QStringLiteral("strip_%1x%2x%3x%4.png").arg(w).arg(h).arg(frames).arg(columns));
    if (!QFile::exists(path))
        frameStrip(w, h, frames, columns).save(path);
    return path;
}

int drawnFrame(QWidget* widget, QPoint p)
{
    const QImage grab = widget->grab().toImage();
    if (!grab.rect().contains(p))
        return -1;
    return qb::draw::frameCodeIndex(grab.pixel(p) & 0xFFFFFFu);
}

namespace {

void mouse(QWidget* widget, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), QPointF(widget->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void press(QWidget* widget, QPoint p, Qt::MouseButton button)
{
    // In a press the button already counts as held; release() passes NoButton for the held ones,
    // as Qt does.
    mouse(widget, QEvent::MouseButtonPress, p, button, button);
}

void move(QWidget* widget, QPoint p, Qt::MouseButtons buttons)
{
    mouse(widget, QEvent::MouseMove, p, Qt::NoButton, buttons);
}

void release(QWidget* widget, QPoint p, Qt::MouseButton button)
{
    mouse(widget, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

QPoint middle(QWidget* widget)
{
    return QPoint(widget->width() / 2, widget->height() / 2);
}

void clickMiddle(QWidget* widget)
{
    press(widget, middle(widget));
    release(widget, middle(widget));
}

void doubleClick(QWidget* widget, QPoint p)
{
    press(widget, p);
    release(widget, p);
    // The double click event takes the place of the second press.
    mouse(widget, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    release(widget, p);
}

void wheel(QWidget* widget, int delta, QPoint p)
{
    QWheelEvent event(QPointF(p), QPointF(widget->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void key(QWidget* widget, int k)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace qb::test
