/*
 * Keeps at most one effect editor window for the master strip and controls its life. State 2 opens
 * the window or raises the one that exists, and other states announce the change and close it. The
 * window's closed signal comes back through the slot into openWindow.
 */
#include "app/console/MasterEffectManager.h"

#include "app/console/EffectEditorWindow.h"
#include "app/core/SetupData.h"
#include "memapi/model/ParamAddress.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace qb::app {

MasterEffectManager::MasterEffectManager(SetupData* setup)
    : setup_(setup)
{
}

MasterEffectManager::~MasterEffectManager() = default;

void MasterEffectManager::openWindow(int ch, int state)
{
    if (state == 2) {
        if (window_) {
            window_->show();
            window_->raise();
            return;
        }
        IQBMemAPI* api = setup_ ? setup_->memApi() : nullptr;
        int32_t type = 0;
        // A failed read may have left something in type, so it is set to 0 again.
        if (!api || FAILED(api->getValue(mem::FxRevType, 0, &type, 0)))
            type = 0;
        QRect rect;
        if (auto* parent = setup_ ? qobject_cast<QWidget*>(setup_->parent()) : nullptr) {
            QWidget* w = parent->window();
            // The second corner is inclusive, hence the - 1: x 100 and width 800 give a right edge
            // of 899.
            rect = QRect(QPoint(w->x(), w->y()), QPoint(w->x() + w->width() - 1, w->y() + w->height() - 1));
        }
        window_ = new EffectEditorWindow(setup_, api, true, 0, type, ch, 0, 0, rect);
        connect(window_, qOverload<int, int>(&EffectEditorWindow::closed), this,
            &MasterEffectManager::slotMasterEffectStateChanged);
        return;
    }
    Q_EMIT effectEditValueChanged(kMasterStrip, 1);
    if (EffectEditorWindow* w = window_) {
        // Cleared before close(), so that a closed signal sent from there finds no window to close
        // again.
        window_ = nullptr;
        w->close();
    }
}

void MasterEffectManager::slotMasterEffectStateChanged(int ch, int state)
{
    openWindow(ch, state);
}

void MasterEffectManager::showWindow()
{
    if (window_)
        window_->show();
}

void MasterEffectManager::hideWindow()
{
    if (window_)
        window_->hide();
}

void MasterEffectManager::closeWindow()
{
    // The close is handled later by the event loop, which also takes ownership of the event.
    if (window_)
        QCoreApplication::postEvent(window_, new QCloseEvent);
}

void MasterEffectManager::deleteWindow()
{
    delete window_.data();
    window_ = nullptr;
}

QWidget* MasterEffectManager::reverbWindow() const
{
    return window_;
}

} // namespace qb::app
