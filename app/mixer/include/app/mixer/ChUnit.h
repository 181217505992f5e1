// A linked pair of input strips with the link button bound to the first strip's ChPairOnf,
// and the gap drawn between the strips while they are not linked. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

using UINT32 = quint32;

namespace qb::app {

class ChStrip;
class SetupData;
class ToggleButtonController;

class ChUnit : public QWidget {
    Q_OBJECT
public:
    // Strips firstStrip and firstStrip + 1 at geometry; a non-empty background path fills
    // the unit with that image.
    ChUnit(QWidget* parent, int firstStrip, SetupData* setupData, const QRect& geometry,
        const QString& background);

    ChStrip* firstStrip() const { return first_; }
    ChStrip* secondStrip() const { return second_; }
    ToggleButtonController* linkButton() const { return link_; }

public Q_SLOTS:
    void slotChPair(UINT32 value);
    void slotLinkBtnClicked(bool on);
    void slotDigitalLayoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetupData* setupData_;
    int stripIndex_;
    int channel_;
    QImage gap_;
    ToggleButtonController* link_;
    ChStrip* first_;
    ChStrip* second_;
};

} // namespace qb::app
