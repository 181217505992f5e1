/*
 * Shows message boxes with a fixed title and returns the button chosen. question and warning both
 * go through show, which builds the box on the stack and runs it with exec, or with the runner
 * when one is set. As the box appears, showEvent places it over the window in use.
 */
#include "app/core/MyMessageBox.h"

#include "app/core/WindowPlacement.h"

#include <QShowEvent>

namespace qb::app {

namespace {

MyMessageBox::Runner& boxRunner()
{
    static MyMessageBox::Runner r;
    return r;
}

} // namespace

MyMessageBox::MyMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
    : QMessageBox(icon, QStringLiteral("tarnQuil QB318"), text, buttons, parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    // The texts carry names of files and packages, some from the network: never markup.
    setTextFormat(Qt::PlainText);
    // Every match replaces the one before: the highest flag value wins.
    for (unsigned flag = QMessageBox::Ok; flag <= QMessageBox::RestoreDefaults; flag <<= 1) {
        const auto standard = static_cast<QMessageBox::StandardButton>(flag);
        if (!buttons.testFlag(standard))
            continue;
        // With no default named, the accept-role button of the highest flag gets it: for Ok
        // (0x400) with Save (0x800), Save replaces Ok.
        if (defaultButton == QMessageBox::NoButton) {
            if (buttonRole(button(standard)) == QMessageBox::AcceptRole)
                setDefaultButton(standard);
        } else if (standard == defaultButton) {
            setDefaultButton(standard);
        }
    }
}

MyMessageBox::~MyMessageBox() = default;

QMessageBox::StandardButton MyMessageBox::show(QMessageBox::Icon icon, QWidget* parent, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    MyMessageBox box(parent, icon, text, buttons, defaultButton);
    const int result = boxRunner() ? boxRunner()(box) : box.exec();
    // A result of -1 counts as Cancel even when the box has no such button; otherwise the clicked
    // button decides, not the number.
    if (result == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton MyMessageBox::question(QWidget* parent, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Question, parent, text, buttons, defaultButton);
}

QMessageBox::StandardButton MyMessageBox::warning(QWidget* parent, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Warning, parent, text, buttons, defaultButton);
}

void MyMessageBox::setRunner(Runner r)
{
    boxRunner() = std::move(r);
}

void MyMessageBox::showEvent(QShowEvent* event)
{
    // The box has its size only now.
    QMessageBox::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized box is restored;
    // the box then stays where the user left it.
    if (!event->spontaneous())
        placeOverMainWindow(this);
}

} // namespace qb::app
