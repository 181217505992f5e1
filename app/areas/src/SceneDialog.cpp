/*
 * Gives the scene dialogs their common window behaviour and slot lists. A press inside the title
 * strip starts a drag, moves with the left button held shift the window, and a release ends it;
 * these handlers still pass the event on to QDialog. makeSceneList fills its rows once through the
 * callback, so later name changes must be written into the rows by the dialog.
 */
#include "app/areas/SceneDialog.h"

#include "app/console/CustomLineEdit.h"
#include "app/console/ListBox.h"
#include "app/console/QBUtilities.h"
#include "app/core/WindowPlacement.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QShowEvent>

namespace qb::app {

QFont sceneDialogFont(const QWidget* widget)
{
    return NS_QBUtilities::createFont(widget, QStringLiteral("Orvane EBM10 Bold"), 10);
}

SceneDialog::SceneDialog(QWidget* parent, QSize size, const QString& background, const QRect& titleArea)
    : QDialog(parent,
        Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
    , titleArea_(titleArea)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFixedSize(size);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(QPixmap(background)));
    setPalette(palette);
    setAutoFillBackground(true);
}

SceneDialog::~SceneDialog() = default;

ListBox* SceneDialog::makeSceneList(
    const QRect& geometry, const QString& rowImage, const std::function<QString(int)>& text)
{
    auto* list = new ListBox(this);
    list->setGeometry(geometry);
    QPalette palette = list->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(186, 186, 186));
    list->setPalette(palette);
    list->setFont(sceneDialogFont(this));
    list->setRowImage(rowImage);
    list->firstNumber = 1;
    list->textColour = QColor(153, 153, 153);
    list->highlightTextColour = Qt::white;
    list->editable = false;
    for (int i = 0; i < kSceneListRows; ++i) {
        auto* row = new ListItemLayout;
        // Rows are 16 pixels apart and 15 high: row 2 covers y 32 to 46 and leaves y 47 free, and
        // row 19 ends at y 318.
        row->rect = QRect(QPoint(0, 16 * i), QPoint(188, 16 * i + 14));
        row->textRect = QRect(QPoint(26, 16 * i + 1), QPoint(185, 16 * i + 13));
        row->numberRect = QRect(QPoint(0, 16 * i), QPoint(20, 16 * i + 14));
        row->text = text(i + 1);
        list->addItem(row);
    }
    return list;
}

QShortcut* SceneDialog::newShortcut(const QKeySequence& key)
{
    // The dialog as parent ends the shortcut with it, and the default window context lets the key
    // work whichever child has the focus.
    return new QShortcut(key, this);
}

bool nameEditorHasFocus()
{
    return qobject_cast<NS_QBUtilities::CustomLineEdit*>(QApplication::focusWidget()) != nullptr;
}

void SceneDialog::mousePressEvent(QMouseEvent* event)
{
    if (titleArea_.contains(event->position().toPoint())) {
        titleDragging_ = true;
        dragStart_ = event->position().toPoint();
    }
    QDialog::mousePressEvent(event);
}

void SceneDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking delivers moves without a button too, hence the button test beside the flag.
    if (titleDragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragStart_);
    QDialog::mouseMoveEvent(event);
}

void SceneDialog::mouseReleaseEvent(QMouseEvent* event)
{
    titleDragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

void SceneDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; placing
    // the dialog again then would undo the user's drag.
    if (!event->spontaneous())
        placeOverMainWindow(this);
}

} // namespace qb::app
