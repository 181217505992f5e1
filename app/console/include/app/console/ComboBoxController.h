// The console's drop-down box: the selected entry's text beside a drop-down button drawn from
// a strip (rows 0 normal, 1 unused, 2 pressed, 3 disabled with four frames); a click opens the
// list and the chosen entry's index is written as the parameter's value. An editable box lets
// the user rename the selected entry in place; its button alone opens the list.
#pragma once

#include "app/console/ComboBoxBase.h"
#include "app/console/CustomLineEdit.h"

#include <QImage>

namespace qb::app {

class ComboBoxController : public ComboBoxBase {
    Q_OBJECT
public:
    // Plain rows of itemHeight (below 1: the font's height + 2) spaced by spacing.
    ComboBoxController(QWidget* parent, const QRect& geometry, QPoint buttonPos,
        const QString& buttonImagePath, int itemHeight, int spacing, bool fourFrameButton);
    // Rows drawn from a row image (two bands: normal, highlighted) at itemOrigin, each with
    // its number and text rectangles moved down by one row; the popup has popupSize.
    ComboBoxController(QWidget* parent, const QRect& geometry, QPoint buttonPos,
        const QString& buttonImagePath, QSize popupSize, QPoint itemOrigin, const QString& itemImagePath,
        const QRect& numberRect, const QRect& itemTextRect, int spacing, bool fourFrameButton);
    ~ComboBoxController() override;

    bool editable = false; // a press on the text edits it in place
    int maxLength = 0; // of an edited text (0: QLineEdit's own limit)

    virtual void addItem(const QString& text, bool italic = false, const QVariant& data = QVariant());
    // Opens the inline editor over the text; nothing unless enabled, editable and not editing.
    virtual void startTextEdit();
    // The editor's text becomes the current entry's; emits editTextChanged and takes the focus.
    void commitTextEdit();

    const QRect& buttonRect() const { return buttonRect_; }
    // The drop-down button's strip, and how many rows it is cut into.
    const QImage& buttonImage() const { return buttonImage_; }
    int buttonFrameCount() const { return fourFrameButton_ ? 4 : 3; }
    // The inline editor while editing, else null.
    NS_QBUtilities::CustomLineEdit* editor() const { return editor_; }

Q_SIGNALS:
    void editTextChanged(const QString& text);

public Q_SLOTS:
    void slotEditingFinished();

protected:
    void drawControl(QPainter* painter) override;
    QRect hitArea() const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void initButton(const QString& buttonImagePath);

    NS_QBUtilities::CustomLineEdit* editor_ = nullptr;
    QImage buttonImage_;
    QRect buttonRect_;
    QPoint buttonPos_;
    bool fourFrameButton_;
};

} // namespace qb::app
