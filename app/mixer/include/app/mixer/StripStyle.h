// The look the strips and units share: read-outs, knobs, the selectors' colours, background
// images, and the buttons a strip sets from code without their toggled signal.
#pragma once

#include "app/mixer/ChoiceBox.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace qb::app {

class DialController;
class TextSliderController;
class ToggleButtonController;

// The strips' text font, "Orvane EBM8 Regular" at 8 points.
QFont stripFont(const QWidget* widget);
// A read-out: background, white text, centred, the strip font, the range while unbound.
void styleReadOut(TextSliderController* readOut, const QColor& background, int minimum, int maximum);
// A knob: 121 frames, the range, a sweep from -sweep to +sweep degrees, a tool tip.
void styleKnob(DialController* knob, int minimum, int maximum, double sweep, const QString& toolTip);
// The selectors' colours: white on black, the list light grey with a blue highlight.
ChoiceLook stripSelectorLook(const QFont& font);
// Fills widget with the image at path (nothing for an empty path).
void setBackgroundImage(QWidget* widget, const QString& path);
// Checks or unchecks button without toggled, and repaints it.
void setCheckedQuietly(ToggleButtonController* button, bool checked);

} // namespace qb::app
