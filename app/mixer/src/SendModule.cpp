/*
 * Builds a knob and a number field for one send parameter, with a half-transparent mask that can
 * cover both. The constructor only lays out and styles them; bindParameters then ties both to the
 * same parameter, so they show one value.
 */
#include "app/mixer/SendModule.h"

#include "app/console/DialController.h"
#include "app/console/TextSliderController.h"
#include "app/core/SetupData.h"
#include "app/mixer/IgnoreMouseWidget.h"
#include "app/mixer/StripStyle.h"

namespace qb::app {

SendModule::SendModule(QWidget* parent, QPoint position, SetupData* setupData, int channel)
    : QWidget(parent)
    , setupData_(setupData)
    , channel_(channel)
{
    setGeometry(QRect(position, QSize(48, 51)));
    // Created before the knob and so stacked beneath it. Both are centred on (24, 19), which
    // leaves a 6 pixel border round the 28 pixel dial.
    new IgnoreMouseWidget(this, QRect(4, -1, 40, 40), QColor());
    knob_ = new DialController(this, QRect(10, 5, 28, 28), QStringLiteral(":/images/qb_knob_wh.png"));
    styleKnob(knob_, 0, 127, 150, QStringLiteral("Reverb Send"));
    readOut_ = new TextSliderController(this, QRect(1, 38, 46, 10));
    styleReadOut(readOut_, QColor(60, 60, 60), 0, 127);
    readOut_->disabledTextColour = Qt::darkGray;
    mask_ = new QWidget(this);
    mask_->setGeometry(rect());
    QPalette palette = mask_->palette();
    palette.setBrush(QPalette::Window, QColor(60, 60, 60, 127));
    mask_->setPalette(palette);
    mask_->setAutoFillBackground(true);
    mask_->hide();
}

// Without SetupData both controls are bound with a null API. The channel given here goes to the
// bindings alone; channel_ keeps the constructor's value.
void SendModule::bindParameters(std::uint16_t kind, std::uint16_t channel)
{
    kind_ = kind;
    IQBMemAPI* api = setupData_ ? setupData_->memApi() : nullptr;
    knob_->bindParameter(kind, channel, api);
    readOut_->bindParameter(kind, channel, api);
}

void SendModule::setMaskHidden(bool hidden)
{
    // isHidden() reads the mask's own flag, so the comparison also holds while the parent is not
    // on screen.
    if (mask_->isHidden() == hidden)
        return;
    mask_->setHidden(hidden);
    if (!hidden)
        mask_->raise();
}

} // namespace qb::app
