// The mix selector: one tab per monitor mix ("MIX 1" on this device) in an exclusive group,
// Ctrl+1 for the first, and the copy gesture (drag one tab onto another to copy that mix's
// settings) with an outline over the main window while a tab is pressed. GUI thread only.
#pragma once

#include "app/console/ButtonGroup.h"

#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QWidget>

namespace qb::app {

class SetupData;

// The output tabs; also reports the pointer entering, leaving and dragging on a tab.
class OutputTabGroup : public ButtonGroup {
    Q_OBJECT
public:
    using ButtonGroup::ButtonGroup;
    void addButton(ToggleButtonController* button) override;

Q_SIGNALS:
    void mouseEntered(int index);
    void mouseLeaved(int index);
    void mouseDrag(int index);

public Q_SLOTS:
    void slotMouseEntered();
    void slotMouseLeaved();
    void slotMouseDrag();

private:
    int indexOfSender() const;
};

// The outline of the dragged tab's mix over the main window; deleted when closed.
class TabPage : public QWidget {
    Q_OBJECT
public:
    TabPage(QWidget* parent, const QPolygon& outline);
    const QPolygon& outline() const { return outline_; }
    // The outline of tab index in main-window coordinates; empty beyond the third tab.
    static QPolygon outlineFor(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPolygon outline_;
};

class OutputUnit : public QWidget {
    Q_OBJECT
public:
    OutputUnit(QWidget* parent, SetupData* setupData);

    OutputTabGroup* tabs() const { return group_; }
    TabPage* outlinePage() const { return page_; }
    bool isDragging() const { return dragging_; }

public Q_SLOTS:
    void slotOutputRadioButtonChanged(int index);
    void slotOutputChannelChanged(int index);
    void selectOut1();
    void selectOut2();
    void selectOut3();
    void selectOut4();
    void slotOutputRadioButtonPressed(int index);
    void slotOutputRadioButtonReleased(int index);
    void slotOutputRadioButtonMouseDrag(int index);
    void slotOutputRadioButtonMouseEntered(int index);
    void slotOutputRadioButtonMouseLeaved(int index);

private:
    void selectTab(int index);

    OutputTabGroup* group_;
    QPointer<TabPage> page_;
    QPoint pressPosition_;
    bool dragging_ = false;
    SetupData* setupData_;
};

} // namespace qb::app
