// The drop-down selector of the strips (effect insert point, effect type, reverb type): what
// the strips need of it, so the console's list widgets can stand behind it. Entries are
// chosen by index; while bound, a chosen entry writes its index and a device value selects
// the entry with that index. createChoiceBox makes the application's selector, or
// PlainChoiceBox (a box that shows the current entry and steps to the next on a click) until
// the application installs its own factory.
#pragma once

#include "app/console/AbstractController.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace qb::app {

// Colours and layout of a selector; an invalid colour counts as not set.
struct ChoiceLook {
    QColor background;
    QColor textColour;
    QColor listItemBackground;
    QColor listHighlightBackground;
    QColor listTextColour;
    QColor listHighlightTextColour;
    QColor listBackground;
    QFont font;
    Qt::Alignment alignment = Qt::AlignCenter;
    QPoint popupOffset;
    int itemHeight = 15;
    int spacing = 1;
    bool openWithSingleItem = true;
};

class ChoiceBox : public AbstractController {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent)
        : AbstractController(parent)
    {
    }

    virtual void setLook(const ChoiceLook& look) = 0;
    virtual void clearItems() = 0;
    virtual void addItem(const QString& text) = 0;
    virtual int count() const = 0;
    // -1 when no entry is current.
    virtual int currentIndex() const = 0;
    // Makes index current (-1: none; beyond the entries: ignored); write: also writes it to
    // the bound parameter. No signal.
    virtual void setCurrentIndex(int index, bool write) = 0;
    virtual QString itemText(int index) const = 0;

    // The user chose index: it becomes current, is written while bound, and selected(index).
    void choose(int index);

Q_SIGNALS:
    void selected(int index);
};

// A plain selector: draws the current entry's text on the background, steps to the next
// entry on a left click.
class PlainChoiceBox : public ChoiceBox {
    Q_OBJECT
public:
    PlainChoiceBox(QWidget* parent, const QRect& geometry);

    void setLook(const ChoiceLook& look) override;
    void clearItems() override;
    void addItem(const QString& text) override;
    int count() const override { return int(items_.size()); }
    int currentIndex() const override { return current_; }
    void setCurrentIndex(int index, bool write) override;
    QString itemText(int index) const override;

protected:
    void drawControl(QPainter* painter) override;
    void paramChangeEvent(ParamChangeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ChoiceLook look_;
    QStringList items_;
    int current_ = -1;
};

using ChoiceBoxFactory = std::function<ChoiceBox*(QWidget* parent, const QRect& geometry)>;
// The factory of the selectors created from now on; empty: PlainChoiceBox. [main-thread]
void setChoiceBoxFactory(ChoiceBoxFactory factory);
ChoiceBox* createChoiceBox(QWidget* parent, const QRect& geometry);

} // namespace qb::app
