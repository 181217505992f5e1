// Message boxes answered by the test: while an object lives, every MyMessageBox::show records
// the box as it would have appeared and answers from a script instead of running modally, so
// no test ever blocks on a box.
#pragma once

#include <QMessageBox>
#include <QString>

#include <deque>
#include <vector>

namespace qb::test {

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton; // NoButton when the box has none
    bool hasParent;
};

class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes(); // restores the modal boxes
    // Answers the boxes again after a test ran some of them modally with a runner of its own.
    void install();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // The next box answers with this button (clicked); NoButton makes the box fail to run.
    // Without a scripted answer a box answers with its default button, else fails to run.
    void answer(QMessageBox::StandardButton button) { answers_.push_back(button); }
    const std::vector<ShownBox>& shown() const { return shown_; }

private:
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<ShownBox> shown_;
};

} // namespace qb::test
