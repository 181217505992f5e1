/*
 * Makes a set of toggle buttons exclusive: when one goes on, the one that was on is switched off,
 * and the change is reported by index. The slots find the index from the signal's sender, and
 * current_ remembers which button is on.
 */
#include "app/console/ButtonGroup.h"

#include "app/console/ToggleButtonController.h"

#include <QSignalBlocker>

namespace qb::app {

ButtonGroup::ButtonGroup(QObject* parent)
    : QObject(parent)
{
}

void ButtonGroup::addButton(ToggleButtonController* button)
{
    // A button added twice would be connected twice, and its signals would be reported twice.
    if (!button || buttons_.contains(button))
        return;
    buttons_.append(button);
    connect(button, &ToggleButtonController::toggled, this, &ButtonGroup::slotBtnToggled);
    connect(button, &ToggleButtonController::pressed, this, &ButtonGroup::slotBtnPressed);
    connect(button, &ToggleButtonController::released, this, &ButtonGroup::slotBtnReleased);
}

int ButtonGroup::senderIndex() const
{
    auto* button = qobject_cast<ToggleButtonController*>(sender());
    return button ? int(buttons_.indexOf(button)) : -1;
}

void ButtonGroup::setCheckedButton(int index)
{
    if (index >= 0 && index < buttons_.size())
        buttons_[index]->setChecked(true);
}

void ButtonGroup::slotBtnToggled(bool)
{
    const int id = senderIndex();
    if (id < 0)
        return;
    ToggleButtonController* current = current_ < buttons_.size() ? buttons_[current_] : nullptr;
    if (id == current_) {
        // Clicking the button that is on leaves it on, silently.
        if (current && !current->isChecked()) {
            const QSignalBlocker blocker(current);
            current->setChecked(true);
        }
        return;
    }
    if (current) {
        // Blocked, or switching the old button off would enter this slot again. With button 0 on,
        // pressing button 2 clears 0 silently, sets current_ to 2 and emits buttonChanged(2).
        const QSignalBlocker blocker(current);
        current->setChecked(false);
    }
    current_ = id;
    Q_EMIT buttonChanged(id);
}

void ButtonGroup::slotBtnPressed()
{
    if (const int id = senderIndex(); id >= 0)
        Q_EMIT buttonPressed(id);
}

void ButtonGroup::slotBtnReleased()
{
    if (const int id = senderIndex(); id >= 0)
        Q_EMIT buttonReleased(id);
}

} // namespace qb::app
