// The frame the scene dialogs share: a frameless modal window on a background image that the
// user drags by its title strip, and their numbered lists of the 20 scene slots.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QShortcut>
#include <QString>

#include <functional>

namespace qb::app {

class ListBox;

// The scene slots the dialogs list and store into: 1 to 20.
inline constexpr int kSceneListRows = 20;

class SceneDialog : public QDialog {
    Q_OBJECT
public:
    // Deletes itself when closed. titleArea: where a press starts dragging the window.
    SceneDialog(QWidget* parent, QSize size, const QString& background, const QRect& titleArea);
    ~SceneDialog() override;

protected:
    // A list of the 20 slots in geometry (inclusive rectangle), row i showing text(i + 1);
    // nothing is current yet.
    ListBox* makeSceneList(
        const QRect& geometry, const QString& rowImage, const std::function<QString(int)>& text);
    // The dialog's shortcut for key, calling slot of the dialog. A name editor still gets the
    // key's release, which is what ends its edit.
    template <class Dialog> void addShortcut(const QKeySequence& key, void (Dialog::*slot)())
    {
        connect(newShortcut(key), &QShortcut::activated, static_cast<Dialog*>(this), slot);
    }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Without a parent the dialog opens over the application's window.
    void showEvent(QShowEvent* event) override;

private:
    QShortcut* newShortcut(const QKeySequence& key);

    QRect titleArea_;
    QPoint dragStart_;
    bool titleDragging_ = false;
};

// Whether the widget with the focus is a name editor that is running.
bool nameEditorHasFocus();

// The font of the scene dialogs' texts.
QFont sceneDialogFont(const QWidget* widget);

} // namespace qb::app
