// The application's modal message box: title "tarnQuil QB318", fixed size, and its own
// default-button rule.
#pragma once

#include <QMessageBox>

#include <functional>

namespace qb::app {

class MyMessageBox : public QMessageBox {
    Q_OBJECT
public:
    // The default button: with defaultButton NoButton, the accept-role button of the highest
    // flag value among buttons (none when no button has the accept role); otherwise
    // defaultButton when it is among buttons.
    MyMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    ~MyMessageBox() override;

    // [main-thread] Runs a box modally and returns the standard button clicked; Cancel when
    // the box could not be run.
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget* parent, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& text,
        QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Test seam: while set, show() hands each box to the runner in place of exec(); the runner
    // answers like exec() (click a button, or return -1 for a box that could not run). An
    // empty runner restores exec().
    using Runner = std::function<int(MyMessageBox& box)>;
    static void setRunner(Runner runner);

protected:
    // A box without parent opens over the application's window (placeOverMainWindow).
    void showEvent(QShowEvent* event) override;
};

} // namespace qb::app
