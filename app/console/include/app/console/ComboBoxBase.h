// What the console's drop-down boxes share: the entries and their row layout, the selection
// whose entry index is the bound parameter's value, the box's background and text, and the
// list popup opened below the box and kept on screen. ComboBoxController adds the drop-down
// button and inline editing, PopupMenuBoxController2 is the bare box.
#pragma once

#include "app/console/AbstractController.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

namespace qb::app {

class MenuBox;

// One entry of a box (owned by the box). Rectangles are in list coordinates.
struct ComboBoxItem {
    QString text;
    QRect itemRect;
    QRect numberRect; // null except in the image-row layout
    QRect textRect;
    bool italic = false;
    QVariant data;
};

class ComboBoxBase : public AbstractController {
    Q_OBJECT
public:
    // Deletes the entries.
    ~ComboBoxBase() override;

    // Owners set these after construction. An invalid colour is not painted.
    QPixmap listBackgroundPixmap; // when set, the popup's background
    QSize popupSize { -1, -1 }; // negative or (0, 0): sized to the rows
    QPoint popupOffset { 0, 0 }; // added to the popup's origin below the box
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor background;
    QColor textColour; // invalid: the palette's WindowText
    QColor disabledTextColour;
    QColor listItemBackground;
    QColor disabledBackground;
    QColor listHighlightBackground;
    QColor listTextColour;
    QColor listHighlightTextColour;
    QColor listBackground;
    QColor listPressedTextColour;
    bool autoWidth = true; // widen the popup for the widest entry text

    // Margins of the rows in the popup (default 1, 1); later entries only.
    void setItemMargins(int x, int y) { itemMargin_ = QPoint(x, y); }

    int count() const { return int(items_.size()); }
    int currentIndex() const { return currentIndex_; }
    // The text drawn last, or chosen last.
    const QString& currentText() const { return currentText_; }
    const ComboBoxItem* item(int index) const;
    // Empty for an index outside the entries.
    QString itemText(int index) const;
    QVariant itemData(int index) const;
    // Ignored for an index outside the entries.
    void setItemText(int index, const QString& text);
    // Deletes every entry; no selection.
    void clear();
    // Selects index (-1: none); ignored outside -1 .. count - 1 or when it is current. With
    // write, the index is written as the parameter's value (not for -1).
    void setCurrentIndex(int index, bool write);
    // The open list, or null.
    MenuBox* popup() const { return popup_; }
    bool isPressed() const { return pressed_; }
    int maxTextWidth() const { return maxTextWidth_; }
    // The text rectangle in the box.
    const QRect& textRect() const { return textRect_; }

Q_SIGNALS:
    // An entry was chosen in the list (also the current one again, and -1).
    void selected(int index);

public Q_SLOTS:
    // As a left press in the box's hit area.
    void slotOpenPopup();
    void slotItemSelected(int index);
    void slotDestroyMenuBox();

protected:
    ComboBoxBase(QWidget* parent, const QRect& geometry, int itemHeight, int spacing);

    // Lays out and appends an entry: image rows when popupSize is not negative and a row image
    // is set, else plain rows below each other.
    void appendItem(const QString& text, bool italic, const QVariant& data);
    // Raises maxTextWidth to the text's width (with autoWidth); returns the row height.
    int measureItem(const QString& text);
    // Appends an entry on row, its text rectangle shrunk by the text margins.
    void appendPlainItem(const QString& text, bool italic, const QVariant& data, const QRect& row);
    // Opens the list popup below the box; nothing while disabled or without entries.
    virtual void showPopupList();
    // Keeps the popup on the screen that holds its top-left corner.
    virtual void placePopup(QWidget* popup);
    // Where a left press opens the list.
    virtual QRect hitArea() const { return rect(); }
    // Whether the list may open now (the popup is not open yet).
    virtual bool mayOpen() const;
    // The box's text while nothing is selected.
    virtual QString emptyText() const { return QStringLiteral("---"); }
    // The alignment of the rows' texts in the list.
    virtual Qt::Alignment listAlignment() const { return alignment; }

    // The box's fill for its enabled state, when set.
    void drawBoxBackground(QPainter* painter);
    // The current entry's text (or the empty text) in textRect.
    void drawBoxText(QPainter* painter);
    // The list's palette, font and colours, and a row for every entry, widened by extraWidth;
    // returns the summed row heights (with spacing between rows).
    int fillList(MenuBox* list, int extraWidth, int listWidth = -1);
    // Connects the list to the box and gives it the current row.
    void connectList(MenuBox* list);

    void paramChangeEvent(ParamChangeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QWidget* ownerWidget_;
    MenuBox* popup_ = nullptr;
    bool pressed_ = false;
    QString currentText_;
    QList<ComboBoxItem*> items_;
    int currentIndex_ = -1;
    QRect textRect_;
    int itemHeight_;
    int spacing_;
    int maxTextWidth_ = 0;
    QPoint itemMargin_ { 1, 1 };
    QPoint textMargin_ { 3, 1 };
    // Image-row layout.
    QPoint itemOrigin_ { 0, 0 };
    QString itemImagePath_;
    QRect numberRect_;
    QRect itemTextRect_;
    int itemImageWidth_ = -1;
    int itemImageHalfHeight_ = -1;
};

} // namespace qb::app
