/*
 * Shows a dial and keeps it in step with one parameter. Changes come from the parameter, from the
 * user's turning and from a reset request. Each path compares with cachedValue_ first, so a value
 * that is already known is neither written nor announced again.
 */
#include "app/console/DialController.h"

#include "app/console/CDial.h"
#include "app/console/ParamChangeEvent.h"

namespace qb::app {

DialController::DialController(QWidget* parent, const QRect& geometry, const QString& imagePath)
    : AbstractController(parent)
{
    setGeometry(geometry);
    dial_ = new CDial(this);
    dial_->setGeometry(0, 0, geometry.width(), geometry.height());
    dial_->setCombinedImage(QPixmap(imagePath));
    dial_->updateDial();
    connect(dial_, &QAbstractSlider::valueChanged, this, &DialController::slotValueChanged);
    connect(dial_, &CDial::resetToDefault, this, &DialController::slotResetToDefault);
}

void DialController::paramChangeEvent(ParamChangeEvent* event)
{
    if (event->value() == cachedValue_)
        return;
    cachedValue_ = event->value();
    // The dial's change comes back to slotValueChanged, which finds it cached and writes nothing.
    dial_->setValue(cachedValue_);
    update();
}

void DialController::slotValueChanged(int)
{
    const int v = dial_->value();
    if (v == cachedValue_)
        return;
    cachedValue_ = v;
    update();
    setValue(v);
    Q_EMIT valueChanged(v);
}

void DialController::slotResetToDefault()
{
    int value = 0;
    if (!getDefaultValue(&value, nullptr))
        return;
    // The cache is set before the dial moves, so the valueChanged that dial_->setValue raises
    // below finds the value known and does not write it twice.
    if (value != cachedValue_) {
        cachedValue_ = value;
        update();
        setValue(value);
        Q_EMIT valueChanged(value);
    }
    dial_->setValue(value);
}

} // namespace qb::app
