/*
 * Draws the vertical row of output tabs and keeps its checked tab in step with the output channel
 * in SetupData. A click travels from the button group through slotOutputRadioButtonChanged to
 * setOutputChannel, and a change made elsewhere comes back through slotOutputChannelChanged with
 * the group silenced, so the two do not chase each other. Pressing a tab also opens a TabPage
 * outline over the window. page_, pressPosition_ and dragging_ carry that gesture from press
 * through drag to release, where a drop on another tab offers to copy the mix settings.
 */
#include "app/mixer/OutputUnit.h"

#include "app/console/QBUtilities.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SetupData.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QShortcut>

namespace qb::app {

void OutputTabGroup::addButton(ToggleButtonController* button)
{
    // A second connect of the same button would make each mouse event arrive twice, so a button
    // already in the group is turned away along with null.
    if (!button || buttons().contains(button))
        return;
    ButtonGroup::addButton(button);
    connect(button, &ToggleButtonController::entered, this, &OutputTabGroup::slotMouseEntered);
    connect(button, &ToggleButtonController::leaved, this, &OutputTabGroup::slotMouseLeaved);
    connect(button, &ToggleButtonController::mouseDrag, this, &OutputTabGroup::slotMouseDrag);
}

int OutputTabGroup::indexOfSender() const
{
    // sender() is set only while a slot runs from a signal, so this works just from the three
    // mouse slots below. It gives -1 for a sender that is no toggle button or is not in the group.
    auto* button = qobject_cast<ToggleButtonController*>(sender());
    return button ? int(buttons().indexOf(button)) : -1;
}

void OutputTabGroup::slotMouseEntered()
{
    if (const int index = indexOfSender(); index >= 0)
        Q_EMIT mouseEntered(index);
}

void OutputTabGroup::slotMouseLeaved()
{
    if (const int index = indexOfSender(); index >= 0)
        Q_EMIT mouseLeaved(index);
}

void OutputTabGroup::slotMouseDrag()
{
    if (const int index = indexOfSender(); index >= 0)
        Q_EMIT mouseDrag(index);
}

// A frame drawn over the whole window while a tab is held down. It lets mouse events through to
// the widgets beneath it, and close() also deletes it, so its owner must drop the pointer after
// closing.
TabPage::TabPage(QWidget* parent, const QPolygon& outline)
    : QWidget(parent)
    , outline_(outline)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 942, 544);
}

// Each outline is an open line round the page that leaves a gap in the right edge beside its tab.
// The gap moves down 36 pixels per tab: y 30 to 64 for index 0, 66 to 100 for index 1, 102 to 136
// for index 2. Other indexes get an empty polygon, which draws nothing.
QPolygon TabPage::outlineFor(int index)
{
    switch (index) {
    case 0:
        return QPolygon({ { 432, 30 }, { 2, 30 }, { 2, 479 }, { 431, 479 }, { 431, 64 }, { 432, 64 },
            { 432, 64 }, { 432, 64 } });
    case 1:
        return QPolygon({ { 432, 66 }, { 431, 66 }, { 431, 30 }, { 2, 30 }, { 2, 479 }, { 431, 479 },
            { 431, 100 }, { 432, 100 } });
    case 2:
        return QPolygon({ { 432, 102 }, { 431, 102 }, { 431, 30 }, { 2, 30 }, { 2, 479 }, { 431, 479 },
            { 431, 136 }, { 432, 136 } });
    default:
        return {};
    }
}

void TabPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(QColor(140, 0, 0), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen stays one pixel wide whatever the painter's transform.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPolyline(outline_);
}

OutputUnit::OutputUnit(QWidget* parent, SetupData* setupData)
    : QWidget(parent)
    , group_(new OutputTabGroup(this))
    , setupData_(setupData)
{
    resize(49, 142);
    auto* tab
        = new ToggleButtonController(this, QPoint(0, 0), QStringLiteral(":/images/qb_output_tab.png"), true);
    tab->setText(QStringLiteral("MIX 1"));
    tab->setFont(NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM8 Expanded"), 8));
    group_->addButton(tab);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &OutputUnit::selectOut1);
    {
        // The tab starts checked with its signals blocked and before the group is connected below,
        // so building the unit writes no channel into SetupData.
        const bool blocked = tab->blockSignals(true);
        tab->setChecked(true);
        tab->blockSignals(blocked);
    }
    connect(group_, &ButtonGroup::buttonChanged, this, &OutputUnit::slotOutputRadioButtonChanged);
    connect(group_, &ButtonGroup::buttonPressed, this, &OutputUnit::slotOutputRadioButtonPressed);
    connect(group_, &ButtonGroup::buttonReleased, this, &OutputUnit::slotOutputRadioButtonReleased);
    connect(group_, &OutputTabGroup::mouseEntered, this, &OutputUnit::slotOutputRadioButtonMouseEntered);
    connect(group_, &OutputTabGroup::mouseLeaved, this, &OutputUnit::slotOutputRadioButtonMouseLeaved);
    connect(group_, &OutputTabGroup::mouseDrag, this, &OutputUnit::slotOutputRadioButtonMouseDrag);
    if (setupData_)
        connect(setupData_, &SetupData::outputChannelChanged, this, &OutputUnit::slotOutputChannelChanged);
}

void OutputUnit::slotOutputRadioButtonChanged(int index)
{
    if (setupData_)
        setupData_->setOutputChannel(index);
}

void OutputUnit::slotOutputChannelChanged(int index)
{
    // The channel may have no tab here; the checked tab then stays as it is.
    if (index < 0 || index >= group_->buttons().size())
        return;
    // Without the block, a buttonChanged from the group would send the channel straight back to
    // setOutputChannel. The earlier state is restored, so a block set by a caller survives.
    const bool blocked = group_->blockSignals(true);
    group_->setCheckedButton(index);
    group_->blockSignals(blocked);
}

// Unlike slotOutputChannelChanged, this leaves the group's signals on, so a change of tab reaches
// SetupData. An index beyond the last tab is ignored, which makes the shortcuts for absent tabs
// harmless.
void OutputUnit::selectTab(int index)
{
    if (index < group_->buttons().size())
        group_->setCheckedButton(index);
}

void OutputUnit::selectOut1()
{
    selectTab(0);
}

void OutputUnit::selectOut2()
{
    selectTab(1);
}

void OutputUnit::selectOut3()
{
    selectTab(2);
}

void OutputUnit::selectOut4()
{
    selectTab(3);
}

void OutputUnit::slotOutputRadioButtonPressed(int index)
{
    // One page at a time, and only in view type 0. Without a page the drag slot returns early too,
    // so no copy can start.
    if (page_ || !setupData_ || setupData_->viewType() != 0)
        return;
    page_ = new TabPage(window(), TabPage::outlineFor(index));
    page_->show();
    page_->raise();
    pressPosition_ = QCursor::pos();
}

void OutputUnit::slotOutputRadioButtonMouseDrag(int)
{
    if (dragging_ || !page_)
        return;
    // Small hand movements during a click are not a drag. With a start distance of 10, a move of 6
    // across and 3 down (9) is ignored, while 6 and 4 (10) starts one.
    if ((QCursor::pos() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
        return;
    if (NS_QBUtilities::isGuiThread())
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    dragging_ = true;
}

void OutputUnit::slotOutputRadioButtonMouseEntered(int)
{
    if (page_)
        page_->show();
}

void OutputUnit::slotOutputRadioButtonMouseLeaved(int)
{
    if (page_)
        page_->hide();
}

void OutputUnit::slotOutputRadioButtonReleased(int index)
{
    if (page_)
        page_->close();
    // The page deletes itself after close(), so the pointer is cleared at once; this also lets the
    // next press open a new page.
    page_ = nullptr;
    if (!dragging_)
        return;
    dragging_ = false;
    const QVector<ToggleButtonController*> tabs = group_->buttons();
    for (int target = 0; target < tabs.size(); ++target) {
        // The drop target is the tab under the cursor now, other than the one the drag began on.
        if (target == index || !tabs[target]->rect().contains(tabs[target]->mapFromGlobal(QCursor::pos())))
            continue;
        // The closed hand set by the drag is taken off before the question appears. Both ways out
        // of a drag, here and at the end, remove it once.
        QApplication::restoreOverrideCursor();
        // Indexes count from 0 and the text from 1: a drag from tab 0 to tab 1 asks to copy Mix 1
        // to Mix 2.
        const QString question
            = tr("Copy Mix %1 settings to Mix %2 settings?").arg(index + 1).arg(target + 1);
        if (MyMessageBox::question(nullptr, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (setupData_)
                setupData_->copyMixSettings(index, target);
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace qb::app
