/*
 * A rotary slider drawn from one image cut into nSubImages_ rows and nImageCategories_ columns.
 * updateDial renders the current cell into cache_, and painting just copies that pixmap, so
 * whatever changes the picture has to go through updateDial. A drag starts in setValueFromPoint,
 * continues in dragValueFromPoint and ends in restoreCursor. In circular mode the value follows
 * the pointer's angle round the centre; in linear mode it follows the distance moved, with the
 * pointer hidden and pinned. Fine mode scales the movement by magnification_.
 */
#include "app/console/CDial.h"

#include "app/console/QBUtilities.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb::app {

CDialTip::CDialTip(QWidget* parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Window, QColor(255, 255, 60, 255));
    p.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    setPalette(p);
    setAlignment(Qt::AlignCenter);
    hide();
}

CDial::CDial(QWidget* parent)
    : QAbstractSlider(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::valueChanged, this, &CDial::valueChange);
}

CDial::~CDial()
{
    // The tip is a child of the dial's parent, not of the dial, so it would outlive the dial if it
    // were not deleted here.
    delete tip_.data();
}

// Brings an angle into one turn: -30 gives 330 and 390 gives 30.
double CDial::normalizeDegrees(double x)
{
    return x < 0 ? 360 - std::fmod(-x, 360) : std::fmod(x, 360);
}

// The shortest signed turn for a difference of two angles: 350 becomes -10, so a step across the
// zero mark stays small.
double CDial::wrap(double d)
{
    return normalizeDegrees(d + 180) - 180;
}

// The clockwise travel from the minimum to the maximum: from 225 to 135 degrees it is 270.
double CDial::span() const
{
    return normalizeDegrees(maximumDegree_ - minimumDegree_);
}

// Degrees of travel from the minimum, with straight up as direction 0 and clockwise positive.
// Shifting by half the gap puts the break in the middle of the dead zone. With a minimum of 225
// and a span of 270, straight up gives 135, just left of the bottom gives about -45 and just right
// of it about 315, which valueFromAngle clamps to the nearer end.
double CDial::angleFromPoint(const QPoint& p) const
{
    const double direction
        = std::atan2(p.x() - 0.5 * width(), 0.5 * height() - p.y()) * 360 / (2 * std::numbers::pi);
    const double halfGap = (360 - span()) / 2;
    return normalizeDegrees(direction - minimumDegree_ + halfGap) - halfGap;
}

double CDial::angleFromValue(int v) const
{
    if (maximum() == minimum())
        return 0;
    return normalizeDegrees(double(v - minimum()) * span() / (maximum() - minimum()));
}

int CDial::valueFromAngle(double a) const
{
    const double s = span();
    if (s == 0 || maximum() == minimum())
        return minimum();
    a = std::clamp(a, 0.0, s);
    // Rounds to the nearest value: for a range of 0 to 10 over 270 degrees, 135 gives 5.
    return minimum() + int(std::floor(a * (maximum() - minimum()) / s + 0.5));
}

int CDial::imageIndex() const
{
    // A disabled row takes one row away from the values. At index 0 it moves the value rows down
    // by one; at another index they start at row 0, which fits a disabled row at the end.
    const int n = disabledImageIndex_ >= 0 ? nSubImages_ - 1 : nSubImages_;
    const int first = disabledImageIndex_ == 0 ? 1 : 0;
    const double perFrame = n > 0 ? double(maximum() - minimum()) / n : 0;
    // An empty range or no value frames: the first frame.
    int k = perFrame != 0 ? int(double(value() - minimum()) / perFrame) : 0;
    // The maximum lands one past the last frame: for 0 to 100 over 50 frames, 100 / 2 is 50,
    // clamped to 49.
    k = std::clamp(k, 0, std::max(n - 1, 0));
    return inverted_ ? first + std::max(n - 1 - k, 0) : first + k;
}

int CDial::currentRow() const
{
    return !isEnabled() && disabledImageIndex_ >= 0 ? disabledImageIndex_ : imageIndex();
}

void CDial::setCombinedImage(const QPixmap& image)
{
    combinedImage_ = image;
    updateDial();
}

void CDial::setNSubImages(int n)
{
    nSubImages_ = n;
    updateDial();
}

void CDial::setNImageCategories(int n)
{
    nImageCategories_ = n;
    updateDial();
}

void CDial::setDisabledImageIndex(int index)
{
    disabledImageIndex_ = index;
    updateDial();
}

void CDial::setInverted(bool inverted)
{
    inverted_ = inverted;
    updateDial();
}

void CDial::setNumberToolTip(bool on)
{
    if (on && !tip_) {
        // Parented to the dial's parent because it is placed below the dial, where a child of the
        // dial would be clipped.
        tip_ = new CDialTip(parentWidget());
        tip_->setGeometry(QRect(geometry().bottomLeft(), QSize(0, 0)));
    } else if (!on && tip_) {
        delete tip_.data();
    }
}

void CDial::setCurrentImage(int index)
{
    // The index is checked against the current column count, so setNImageCategories has to come
    // first.
    if (index < 0 || index >= nImageCategories_)
        return;
    currentImage_ = index;
    updateDial();
}

void CDial::valueChange(int)
{
    updateDial();
}

void CDial::updateDial()
{
    QPixmap pixmap(size());
    // A new pixmap has undefined contents, and drawDial may draw nothing or cover just a part of
    // it.
    pixmap.fill(QColor(0, 0, 0, 0));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    drawDial(&painter);
    painter.end();
    cache_ = pixmap;
    update();
}

void CDial::drawDial(QPainter* painter)
{
    ++renderCount_;
    const int row = currentRow();
    // A row that passes this test also proves nSubImages_ is above zero, so neither division below
    // can divide by zero.
    if (combinedImage_.isNull() || row < 0 || row >= nSubImages_ || nImageCategories_ <= 0)
        return;
    const int cellW = combinedImage_.width() / nImageCategories_;
    const int cellH = combinedImage_.height() / nSubImages_;
    painter->drawPixmap(
        QPoint(0, 0), combinedImage_, QRect(currentImage_ * cellW, row * cellH, cellW, cellH));
}

bool CDial::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(this);
        painter.drawPixmap(0, 0, cache_);
        painter.end();
        return QWidget::event(event);
    }
    case QEvent::Polish:
        polishHook();
        return true;
    case QEvent::EnabledChange:
        // The disabled row replaces the value's.
        updateDial();
        break;
    default:
        break;
    }
    return QAbstractSlider::event(event);
}

void CDial::sliderChange(SliderChange change)
{
    QAbstractSlider::sliderChange(change);
    // A new range can select another frame while the value, and so valueChanged, stays as it was.
    if (change == SliderRangeChange)
        updateDial();
}

void CDial::setFineMode(bool on)
{
    if (fine_ == on)
        return;
    // Fine movement continues from the present value, not from the pointer's angle, so pressing
    // Shift during a drag makes no jump.
    if (on && dragging_ && dragMode_ == kCircular)
        fineAngle_ = angleFromValue(value());
    fine_ = on;
}

// Puts the pointer back in the middle after each linear step, so the drag is not stopped by the
// screen edge. The move event this causes arrives at the centre and, measured from lastPos_,
// counts as zero.
void CDial::pinPointer()
{
    const QRect r = rect();
    const QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    if (QCursor::pos() != mapToGlobal(centre))
        QCursor::setPos(mapToGlobal(centre));
    // Where the pointer was put; the next move counts from there.
    lastPos_ = centre;
}

void CDial::setValueFromPoint(const QPoint& p)
{
    const double a = angleFromPoint(p);
    if (dragMode_ == kCircular) {
        // A coarse press jumps to the pointer's angle; a fine press leaves the value alone and
        // just records where to start.
        if (fine_)
            fineAngle_ = angleFromValue(value());
        else
            setValue(valueFromAngle(a));
    } else {
        pressValue_ = value();
    }
    lastAngle_ = a;
    lastPos_ = p;
    linearAccumulator_ = 0;
    if (dragMode_ == kLinear) {
        setCursor(Qt::BlankCursor);
        cursorHidden_ = true;
        pressGlobal_ = mapToGlobal(p);
        pinPointer();
    }
}

void CDial::dragValueFromPoint(const QPoint& p)
{
    const double a = angleFromPoint(p);
    const double s = span();
    // Clamped at both ends, so turning back from an end takes effect at once. The coarse angle
    // below is not clamped and has to be turned back by as much as it overshot.
    if (fine_)
        fineAngle_ = std::clamp(fineAngle_ + wrap(a - lastAngle_) * magnification_, 0.0, s);
    // Continuous with the last angle: crossing the dead zone never jumps a whole turn.
    const double continuous = lastAngle_ + wrap(a - lastAngle_);
    if (dragMode_ == kCircular) {
        setValue(valueFromAngle(fine_ ? fineAngle_ : continuous));
        lastPos_ = p;
    } else {
        const int moved = (p.x() - lastPos_.x()) + (lastPos_.y() - p.y());
        const int range = maximum() - minimum();
        // Small ranges need more travel per step: with a range of 8 and a linearSpeed_ of 1, one
        // step takes 8 pixels.
        const double k = range <= 8 ? 0.125 : range <= 16 ? 0.25 : range <= 32 ? 0.5 : 1.0;
        linearAccumulator_ += moved * k * (fine_ ? magnification_ : 1.0);
        // Cuts off the overshoot, so reversing at an end responds at once. Pressed at 90 with a
        // maximum of 100 and a speed of 1, a sum of 25 is cut to 10.
        if (linearSpeed_ != 0) {
            if (linearSpeed_ * linearAccumulator_ + pressValue_ < minimum())
                linearAccumulator_ = double(minimum() - pressValue_) / linearSpeed_;
            if (linearSpeed_ * linearAccumulator_ + pressValue_ > maximum())
                linearAccumulator_ = double(maximum() - pressValue_) / linearSpeed_;
        }
        setValue(int(linearSpeed_ * linearAccumulator_) + pressValue_);
        pinPointer();
    }
    lastAngle_ = continuous;
}

void CDial::restoreCursor()
{
    if (!cursorHidden_)
        return;
    if (QCursor::pos() != pressGlobal_)
        QCursor::setPos(pressGlobal_);
    unsetCursor();
    cursorHidden_ = false;
}

void CDial::mousePressEvent(QMouseEvent* event)
{
    const int modifiers = NS_QBUtilities::keyboardModifiers();
    // Returns before dragging_ is set, so a reset press does not begin a drag.
    if (modifiers == int(Qt::ControlModifier)) {
        Q_EMIT resetToDefault();
        return;
    }
    setFineMode(modifiers == int(Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton) {
        setValueFromPoint(event->position().toPoint());
        dragging_ = true;
    }
}

void CDial::mouseMoveEvent(QMouseEvent* event)
{
    // Read again on each move, because key events reach the dial only while it has the focus.
    setFineMode(NS_QBUtilities::keyboardModifiersAre(Qt::ShiftModifier));
    if ((event->buttons() & Qt::LeftButton) && dragging_)
        dragValueFromPoint(event->position().toPoint());
}

void CDial::mouseReleaseEvent(QMouseEvent* event)
{
    setFineMode(NS_QBUtilities::keyboardModifiersAre(Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        restoreCursor();
    }
}

void CDial::wheelEvent(QWheelEvent* event)
{
    if (isEnabled() && rect().contains(event->position().toPoint())) {
        // Fine-grained wheels send parts of a 120 unit notch. Three events of 40 add up to one
        // step, and what is left over stays for the next event.
        wheelRemainder_ += event->angleDelta().y();
        setValue(value() + wheelRemainder_ / 120);
        wheelRemainder_ %= 120;
    }
    setFocus(Qt::OtherFocusReason);
}

void CDial::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        setValue(value() - singleStep());
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        setValue(value() + singleStep());
        break;
    case Qt::Key_PageUp:
        setValue(value() + pageStep());
        break;
    case Qt::Key_PageDown:
        setValue(value() - pageStep());
        break;
    case Qt::Key_Shift:
        setFineMode(true);
        break;
    default:
        QAbstractSlider::keyPressEvent(event);
    }
}

void CDial::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        setFineMode(false);
    else
        QWidget::keyReleaseEvent(event);
}

void CDial::enterEvent(QEnterEvent* event)
{
    if (tip_) {
        tip_->show();
        tip_->raise();
    }
    QAbstractSlider::enterEvent(event);
}

void CDial::leaveEvent(QEvent* event)
{
    if (tip_)
        tip_->hide();
    QAbstractSlider::leaveEvent(event);
}

} // namespace qb::app
