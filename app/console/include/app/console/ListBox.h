// The editable list of the scene dialogs: a MenuBox that stays on screen and keeps the focus,
// selects with single clicks, draws row images of two or three bands (the third for the
// highlighted row while the list has no focus) and edits a row's text in place.
#pragma once

#include "app/console/CustomLineEdit.h"
#include "app/console/MenuBox.h"

#include <QColor>
#include <QPointer>

namespace qb::app {

class ListBox : public MenuBox {
    Q_OBJECT
public:
    // A plain child that deletes itself when closed.
    explicit ListBox(QWidget* parent);
    ~ListBox() override;

    bool editable = false;
    int editorMaxLength = 16;
    QColor editorBackground;
    QColor editorTextColour;

    // Ignored for an index outside the rows; the caller repaints.
    void setItemText(int index, const QString& text);
    // Whether the list had the focus when it last drew a highlighted three-band row.
    bool hadFocus() const { return hadFocus_; }

    // Opens an editor over the row's text; nothing while disabled, not editable or editing.
    virtual void startEditing(int index);
    // Makes index current (highlighted) and emits selected; nothing when it is current.
    virtual void selectItem(int index);
    // The editor's text becomes the current row's.
    virtual void commitEditing();
    void drawItems(QPainter* painter) override;

    NS_QBUtilities::CustomLineEdit* editor() const { return editor_; }

public Q_SLOTS:
    void slotEditingFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointer<NS_QBUtilities::CustomLineEdit> editor_;
    bool hadFocus_ = true;
};

} // namespace qb::app
