/*
 * Records each message box and clicks the next queued answer, or the box's default button when the
 * queue is empty. The runner captures this object, so the destructor has to remove it.
 */
#include "app/testsupport/ScriptedMessageBoxes.h"

#include "app/core/MyMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>

namespace qb::test {

using qb::app::MyMessageBox;

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    install();
}

void ScriptedMessageBoxes::install()
{
    MyMessageBox::setRunner([this](MyMessageBox& box) {
        QPushButton* current = box.defaultButton();
        shown_.push_back({ box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
            current ? box.standardButton(current) : QMessageBox::NoButton, box.parentWidget() != nullptr });
        QMessageBox::StandardButton reply = shown_.back().defaultButton;
        if (!answers_.empty()) {
            reply = answers_.front();
            answers_.pop_front();
        }
        QAbstractButton* button = reply == QMessageBox::NoButton ? nullptr : box.button(reply);
        // The box lacks the wanted button or has no default: nothing is clicked, though a queued
        // answer is already used up.
        if (!button)
            return -1;
        button->click();
        return int(reply);
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    MyMessageBox::setRunner({});
}

} // namespace qb::test
