// The reverb-send block of an input strip: knob and read-out bound to the send level, and a
// translucent mask that covers the block (and takes its mouse input) while the reverb send
// is routed to a mix the console does not show.
#pragma once

#include <QWidget>

#include <cstdint>

namespace qb::app {

class DialController;
class SetupData;
class TextSliderController;

class SendModule : public QWidget {
    Q_OBJECT
public:
    // 48 x 51 at position; the mask starts hidden.
    SendModule(QWidget* parent, QPoint position, SetupData* setupData, int channel);

    // Binds knob and read-out to (kind, channel) of the setup data's memory server.
    void bindParameters(std::uint16_t kind, std::uint16_t channel);
    void setMaskHidden(bool hidden);
    bool isMaskHidden() const { return mask_->isHidden(); }

    DialController* knob() const { return knob_; }
    TextSliderController* readOut() const { return readOut_; }

private:
    SetupData* setupData_;
    int channel_;
    std::uint16_t kind_ = 0;
    DialController* knob_;
    TextSliderController* readOut_;
    QWidget* mask_;
};

} // namespace qb::app
