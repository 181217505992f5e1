// Makes a set of toggle buttons exclusive, like radio buttons, and reports which one is on.
// The group keeps pointers only; the buttons belong to their parents.
#pragma once

#include <QObject>
#include <QVector>

namespace qb::app {

class ToggleButtonController;

class ButtonGroup : public QObject {
    Q_OBJECT
public:
    explicit ButtonGroup(QObject* parent);

    // Appends the button (once) and follows its toggled, pressed and released signals.
    virtual void addButton(ToggleButtonController* button);
    QVector<ToggleButtonController*> buttons() const { return buttons_; }
    int currentIndex() const { return current_; }
    // Checks the button at index (buttonChanged when it was off); other indexes do nothing.
    void setCheckedButton(int index);

Q_SIGNALS:
    void buttonChanged(int index);
    void buttonPressed(int index);
    void buttonReleased(int index);

public Q_SLOTS:
    void slotBtnToggled(bool checked);
    void slotBtnPressed();
    void slotBtnReleased();

private:
    // The sender's index in the group, or -1.
    int senderIndex() const;

    QVector<ToggleButtonController*> buttons_;
    int current_ = 0;
};

} // namespace qb::app
