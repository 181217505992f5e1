/*
 * Gives the controls of the mixer strips a common look, so that fonts, colours and ranges are set
 * in one place. The functions change the widget they are handed or return a value, and keep no
 * state between calls.
 */
#include "app/mixer/StripStyle.h"

#include "app/console/CDial.h"
#include "app/console/DialController.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "app/console/ToggleButtonController.h"

#include <QPixmap>

namespace qb::app {

QFont stripFont(const QWidget* widget)
{
    return NS_QBUtilities::createFont(widget, QStringLiteral("Orvane EBM8 Regular"), 8);
}

// The font is made for the field itself, so the field must exist before it is styled. The limits
// are stored as fallbacks.
void styleReadOut(TextSliderController* readOut, const QColor& background, int minimum, int maximum)
{
    readOut->background = background;
    readOut->textColour = Qt::white;
    readOut->alignment = Qt::AlignCenter;
    readOut->fallbackMinimum = minimum;
    readOut->fallbackMaximum = maximum;
    readOut->setFont(stripFont(readOut));
}

// The sweep is the angle to each side of the middle: 150 lets the dial turn from -150 to 150
// degrees, 300 in all.
void styleKnob(DialController* knob, int minimum, int maximum, double sweep, const QString& toolTip)
{
    knob->dial()->setRange(minimum, maximum);
    knob->dial()->setMinimumDegree(-sweep);
    knob->dial()->setMaximumDegree(sweep);
    knob->dial()->setNSubImages(121);
    knob->setVisible(true);
    knob->setToolTip(toolTip);
}

ChoiceLook stripSelectorLook(const QFont& font)
{
    ChoiceLook look;
    look.font = font;
    look.alignment = Qt::AlignCenter;
    look.itemHeight = 15;
    look.spacing = 1;
    look.background = Qt::black;
    look.textColour = Qt::white;
    look.listItemBackground = Qt::black;
    look.listHighlightBackground = QColor(16, 155, 190);
    look.listTextColour = Qt::white;
    look.listHighlightTextColour = Qt::white;
    look.listBackground = QColor(204, 204, 204);
    return look;
}

void setBackgroundImage(QWidget* widget, const QString& path)
{
    // An empty path leaves the palette and the fill setting as they were.
    if (path.isEmpty())
        return;
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap(path)));
    widget->setPalette(palette);
    // A child widget does not paint its palette's Window brush by itself; without this the picture
    // would stay invisible.
    widget->setAutoFillBackground(true);
}

// For showing a state that came from elsewhere: listeners to the button's signals do not hear of
// it and so do not act as if the user had clicked. A block that was already set stays set
// afterwards.
void setCheckedQuietly(ToggleButtonController* button, bool checked)
{
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
    button->update();
}

} // namespace qb::app
