// The phantom-power indicator of an input strip: its LED follows HaP48VOnf of one device
// channel.
#pragma once

#include <QWidget>

using UINT32 = quint32;

namespace qb::app {

class SetupData;
class StripLabel;

class P48VModule : public QWidget {
    Q_OBJECT
public:
    // 15 x 21 at position.
    P48VModule(QWidget* parent, QPoint position, int deviceChannel, SetupData* setupData);

    bool isLit() const { return lit_; }

public Q_SLOTS:
    void slotParamChanged(UINT32 value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage background_;
    StripLabel* led_;
    bool lit_ = false;
};

} // namespace qb::app
