#include "app/mixer/StripStyle.h"

#include "app/console/CDial.h"
#include "app/console/DialController.h"
#include "app/console/LabelController.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "app/console/ToggleButtonController.h"

#include <QPixmap>

namespace qb::app {

QFont stripFont(const QWidget* widget)
{
    return NS_QBUtilities::createFont(widget, QStringLiteral("Orvane EBM8 Regular"), 8);
}

void styleReadOut(TextSliderController* readOut, const QColor& background, int minimum, int maximum)
{
    readOut->background = background;
    readOut->textColour = Qt::white;
    readOut->alignment = Qt::AlignCenter;
    readOut->fallbackMinimum = minimum;
    readOut->fallbackMaximum = maximum;
    readOut->setFont(stripFont(readOut));
}

void styleKnob(DialController* knob, int minimum, int maximum, double sweep, const QString& toolTip)
{
    knob->dial()->setRange(minimum, maximum);
    knob->dial()->setMinimumDegree(-sweep);
    knob->dial()->setMaximumDegree(sweep);
    knob->dial()->setNSubImages(121);
    knob->setVisible(true);
    knob->setToolTip(toolTip);
}

PopupMenuBoxController2* createStripSelector(QWidget* parent, const QRect& geometry, const QFont& font)
{
    auto* box = new PopupMenuBoxController2(parent, geometry, 15, 1, false);
    box->setFont(font);
    box->alignment = Qt::AlignCenter;
    box->background = Qt::black;
    box->textColour = Qt::white;
    box->listItemBackground = Qt::black;
    box->listHighlightBackground = QColor(16, 155, 190);
    box->listTextColour = Qt::white;
    box->listHighlightTextColour = Qt::white;
    box->listBackground = QColor(204, 204, 204);
    return box;
}

void styleNameLabel(LabelController* label, const QFont& font, const QString& text)
{
    label->text = text;
    label->textColour = QColor(167, 167, 167);
    label->alignment = Qt::AlignCenter;
    label->setFont(font);
}

void setBackgroundImage(QWidget* widget, const QString& path)
{
    if (path.isEmpty())
        return;
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap(path)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setCheckedQuietly(ToggleButtonController* button, bool checked)
{
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
    button->update();
}

} // namespace qb::app
