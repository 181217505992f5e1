// A knob bound to one device parameter: hosts a CDial over its whole area, writes the dial's
// changes and shows the device's. It keeps the value it last showed or wrote, so a value that
// comes back from the device is never written again.
#pragma once

#include "app/console/AbstractController.h"

#include <QRect>
#include <QString>

namespace qb::app {

class CDial;

class DialController : public AbstractController {
    Q_OBJECT
public:
    // The controller at geometry; the dial covers it and draws from the image at imagePath.
    // The owner then sets the dial's range, angles, frame count and drag mode, and binds.
    DialController(QWidget* parent, const QRect& geometry, const QString& imagePath);

    CDial* dial() const { return dial_; }
    int cachedValue() const { return cachedValue_; }

Q_SIGNALS:
    // A change the user made (written to the device).
    void valueChanged(int value);

public Q_SLOTS:
    void slotValueChanged(int value);
    // Ctrl-click: writes the parameter's default unless it is shown already.
    void slotResetToDefault();

protected:
    void paramChangeEvent(ParamChangeEvent* event) override;

private:
    CDial* dial_;
    int cachedValue_ = 0;
};

} // namespace qb::app
