/*
 * Switches the channel strips' effects on and off and manages their editor windows, one slot for
 * each effect type. A strip's stored kind and type index select its slot, and channels_ records
 * which strip that slot's window shows. Requests ask the device for resources, insert or remove
 * the effect, and report the result through signals; window events arrive in setWindowState or
 * slotEffectChannelChanged. Because the slot follows from the stored type, code that changes the
 * type has to deal with the old window first. Linking runs in two steps, prepareLink before the
 * pair parameter is written and finishLink after it.
 */
#include "app/mixer/EffectManager.h"

#include "app/console/EffectEditorWindow.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SetupData.h"
#include "memapi/model/ParamAddress.h"

#include <QCoreApplication>
#include <QEvent>

namespace qb::app {

namespace {

// The resource answers that setEffectOn can work with: kFits allows a plain insert, kHeld is
// accepted only if the strip already has an effect, and kInPlaceOfOther requires removing the
// present effect first. Any other answer is a refusal.
constexpr std::uint32_t kFits = 0;
constexpr std::uint32_t kHeld = 0x10;
constexpr std::uint32_t kInPlaceOfOther = 0x1000;

} // namespace

EffectManager::EffectManager(SetupData* setupData)
    : setupData_(setupData)
    , api_(setupData ? setupData->memApi() : nullptr)
{
    // -1 marks a slot whose window shows no strip.
    channels_.fill(-1);
    if (setupData_)
        connect(setupData_, &SetupData::digitalLayoutChanged, this, &EffectManager::slotDigitalLayoutChanged);
}

EffectManager::~EffectManager() = default;

void EffectManager::useEditorWindows()
{
    setWindowFactory([this](const EffectWindowRequest& request) -> EffectWindow* {
        return new EffectEditorWindow(request.setupData, request.api, request.reverb, request.effectKind,
            request.reverbType, request.strip, 0, 0, request.area, this);
    });
}

int EffectManager::kind(int strip) const
{
    return setupData_ ? setupData_->chFxKind(strip) : 0;
}

// Slot 0 belongs to kind 0, and the other kind's types follow: type index 3 gives slot 4. The
// result changes as soon as SetupData stores another type.
int EffectManager::slotOf(int strip) const
{
    return kind(strip) == 0 ? 0 : 1 + (setupData_ ? setupData_->chFxTypeIndex(strip) : 0);
}

std::uint16_t EffectManager::device(int strip) const
{
    return std::uint16_t(SetupData::physicalChannel(strip));
}

bool EffectManager::paired(int strip) const
{
    return setupData_ && setupData_->isPaired(strip);
}

int EffectManager::currentEffect(int strip) const
{
    if (!api_)
        return 0;
    // An effect may sit at either insert point and be of either kind, so all four patches are
    // asked and the first non-zero value counts. Failed reads are passed over, and 0 means no
    // effect.
    for (std::uint16_t address :
        { mem::ChFxInsPrePatch, mem::ChFxInsPostPatch, mem::ChGtrFxInsPrePatch, mem::ChGtrFxInsPostPatch }) {
        std::int32_t value = 0;
        if (SUCCEEDED(api_->getValue(address, device(strip), &value, 0)) && value != 0)
            return value;
    }
    return 0;
}

int EffectManager::currentEffectType(int strip) const
{
    const int effect = currentEffect(strip);
    // Patch value 3 gives type 2. No effect and value 1 both give 0, so isEffectOn is needed to
    // tell them apart.
    return effect == 0 ? 0 : effect - 1;
}

bool EffectManager::isEffectOn(int strip) const
{
    return currentEffect(strip) != 0;
}

bool EffectManager::isShowingChannel(int strip) const
{
    return isEffectOn(strip) && channels_[slotOf(strip)] == strip;
}

QWidget* EffectManager::effectWindow(int strip) const
{
    if (strip < 0 || strip > 3)
        return nullptr;
    return windows_[slotOf(strip)].data();
}

int EffectManager::windowChannel(int slot) const
{
    return slot >= 0 && slot < kSlots ? channels_[slot] : -1;
}

std::uint32_t EffectManager::resourceAnswer(int effectKind, int strip) const
{
    // The 1 returned without an API matches none of the accepted answers and so counts as a
    // refusal.
    return api_ ? std::uint32_t(api_->checkEffectResource(std::uint16_t(effectKind), device(strip))) : 1u;
}

bool EffectManager::checkResource(int strip, int type)
{
    // Type 0 asks for kind 0 and every other type for kind 1, as in slotOf.
    const std::uint32_t answer = resourceAnswer(type != 0 ? 1 : 0, strip);
    if (answer == kFits || answer == kHeld || answer == kInPlaceOfOther)
        return true;
    showNoResourceMessage();
    return false;
}

bool EffectManager::setChannelEffectOn(int strip, bool on)
{
    return paired(strip) ? setLinkedEffectOn(strip, on) : setEffectOn(strip, on);
}

bool EffectManager::setEffectOn(int strip, bool on)
{
    if (!api_ || !setupData_)
        return false;
    const int effectKind = kind(strip);
    const auto point = std::uint8_t(setupData_->fxInsPoint(strip) != 0 ? 1 : 0);
    if (!on) {
        api_->removeEffect(effectKind, device(strip));
        return true;
    }
    const std::uint32_t answer = resourceAnswer(effectKind, strip);
    if (answer == kInPlaceOfOther) {
        // Both kinds are removed, whichever the strip holds, before the new one goes in.
        api_->removeEffect(0, device(strip));
        api_->removeEffect(1, device(strip));
        api_->insertEffect(effectKind, device(strip), point);
    } else if (answer == kFits) {
        api_->insertEffect(effectKind, device(strip), point);
    } else if (!(answer == kHeld && currentEffect(strip) != 0)) {
        // Also reached for kHeld when this strip has no effect. The signal goes out before the
        // message, so listeners have already been told that the effect is off.
        Q_EMIT effectOnOffValueChanged(strip, false);
        showNoResourceMessage();
        return false;
    }
    // The guitar model is a parameter of its own and is written after the insert. For kHeld
    // nothing is inserted, but the model is still updated, which lets changeEffectType switch
    // models on a running effect.
    if (effectKind == 1)
        api_->setValue(mem::GtrFxType, 0, setupData_->chFxTypeIndex(strip), 0, 0, true);
    return true;
}

bool EffectManager::setLinkedEffectOn(int strip, bool on)
{
    if (!api_ || !setupData_)
        return false;
    const int effectKind = kind(strip);
    if (!on) {
        api_->removeEffect(effectKind, device(strip));
        return true;
    }
    // Stricter than setEffectOn: only kFits is accepted for a pair.
    if (resourceAnswer(effectKind, strip) != kFits) {
        Q_EMIT effectOnOffValueChanged(strip, false);
        showNoResourceMessage();
        return false;
    }
    api_->insertEffect(effectKind, device(strip), std::uint8_t(setupData_->fxInsPoint(strip) != 0 ? 1 : 0));
    // The partner is reported as on too, since one insert serves both: for strip 2 the signal
    // names 3.
    Q_EMIT effectEditValueChanged(strip ^ 1, 1);
    return true;
}

void EffectManager::setInsertPoint(int strip, int point)
{
    if (api_)
        api_->insertEffect(kind(strip), device(strip), std::uint8_t(point != 0 ? 1 : 0));
}

void EffectManager::changeEffectType(int strip, int type)
{
    if (!setupData_)
        return;
    // Paired strips must carry the same type, or slotOf would give them different slots.
    const auto setType = [&] {
        setupData_->setChFxType(strip, type);
        if (paired(strip))
            setupData_->setChFxType(strip ^ 1, type);
    };
    if (isEffectOn(strip) && channels_[slotOf(strip)] == strip) {
        // Has to precede setType; afterwards slotOf names the new type's slot and the old window
        // would no longer be found.
        closeWindowFor(strip);
        setType();
        if (!setChannelEffectOn(strip, true))
            setWindowState(strip, 1);
        else if (!windows_[slotOf(strip)])
            openWindow(strip);
        else
            setWindowState(strip, 2);
        return;
    }
    // Taken before the type changes, because the same lookup then yields the new slot. As a
    // QPointer it turns null if the window is deleted meanwhile.
    const QPointer<EffectWindow> previous = windows_[slotOf(strip)];
    setType();
    if (!isEffectOn(strip) || !setChannelEffectOn(strip, true))
        return;
    // Both windows look again at the channels they show, whose effects just changed.
    if (previous)
        previous->setChannel(previous->channel());
    if (EffectWindow* current = windows_[slotOf(strip)]; current && current != previous)
        current->setChannel(current->channel());
}

void EffectManager::emitEditWithPartner(int strip, int status)
{
    // Status 0 reports no effect, 1 an effect whose window is not showing this strip, and 2 a
    // strip shown in the window.
    Q_EMIT effectEditValueChanged(strip, status);
    if (paired(strip))
        Q_EMIT effectEditValueChanged(strip ^ 1, status);
}

// State 2 brings up the window for strip and state 1 closes it; other states do nothing.
void EffectManager::setWindowState(int strip, int state)
{
    if (strip < 0 || strip > 3)
        return;
    const int slot = slotOf(strip);
    if (state == 2) {
        const int previous = channels_[slot];
        // The window is about to leave another strip, which therefore goes back to status 1. The
        // kind is compared because that strip's stored type may have changed since the slot was
        // recorded.
        if (previous != -1 && previous != strip && kind(previous) == kind(strip))
            emitEditWithPartner(previous, 1);
        channels_[slot] = strip;
        if (EffectWindow* window = windows_[slot]) {
            window->setChannel(strip);
            window->show();
            window->activateWindow();
            window->raise();
        } else {
            createWindow(strip);
        }
    } else if (state == 1) {
        emitEditWithPartner(strip, isEffectOn(strip) ? 1 : 0);
        // A window of a linked pair may be recorded under the partner, so closing from either
        // strip has to work.
        if (channels_[slot] == strip || (paired(strip) && channels_[slot] == (strip ^ 1)))
            closeWindowFor(strip);
    }
}

void EffectManager::openWindow(int strip)
{
    if (strip < 0 || strip > 3 || windows_[slotOf(strip)])
        return;
    createWindow(strip);
}

void EffectManager::createWindow(int strip)
{
    // The setup data's parent must be a widget. The position and size of its top-level window are
    // passed on as the area; with another parent no window is made.
    QWidget* parent = setupData_ ? qobject_cast<QWidget*>(setupData_->parent()) : nullptr;
    if (!parent || !windowFactory_)
        return;
    const QWidget* top = parent->window();
    const QRect area(top->x(), top->y(), top->width(), top->height());
    EffectWindow* window = windowFactory_({ setupData_, api_, false, kind(strip), 0, strip, area });
    if (!window)
        return;
    const int slot = slotOf(strip);
    channels_[slot] = strip;
    windows_[slot] = window;
    // The slot has two overloads, so qOverload names the one that matches three arguments.
    connect(window, &EffectWindow::closed, this,
        qOverload<int, int, int>(&EffectManager::slotPZBWEffectStateChanged));
    connect(window, &EffectWindow::changedCh, this, &EffectManager::slotEffectChannelChanged);
}

void EffectManager::closeWindowFor(int strip)
{
    if (strip >= 0 && strip <= 3)
        closeTypeWindow(slotOf(strip));
}

void EffectManager::closeTypeWindow(int slot)
{
    if (slot < 0 || slot >= kSlots || !windows_[slot])
        return;
    // The slot is emptied before close(), so code that runs during closing already finds no window
    // there.
    channels_[slot] = -1;
    EffectWindow* window = windows_[slot];
    windows_[slot] = nullptr;
    // Closed by the manager: its closed signal must not come back here.
    window->blockSignals(true);
    window->close();
}

void EffectManager::prepareLink(int strip, bool on)
{
    if (!on || strip < 0)
        return;
    const int even = strip & ~1;
    const int odd = strip | 1;
    // Both strips use the same kind and the first has its effect on, so an open window can stay;
    // pairChanged then hands it to the first strip.
    if (isEffectOn(even) && kind(even) == kind(odd))
        return;
    // Otherwise a window showing the second strip is closed, and that strip is reported as on but
    // not shown.
    if (isShowingChannel(odd)) {
        closeWindowFor(odd);
        Q_EMIT effectEditValueChanged(odd, 1);
    }
}

void EffectManager::finishLink(int strip, bool on)
{
    if (strip < 0 || (strip & 1) != 0)
        return;
    const int odd = strip | 1;
    // Linking needs resources for the second strip as well. If they are refused and that strip has
    // no effect yet, both effects are removed, the window is closed and the type returns to 0.
    if (on && resourceAnswer(kind(strip), odd) != kFits && !isEffectOn(odd) && api_) {
        api_->removeEffect(kind(strip), device(strip));
        api_->removeEffect(kind(odd), device(odd));
        setWindowState(strip, 1);
        changeEffectType(strip, 0);
    }
    pairChanged(strip, on);
}

void EffectManager::pairChanged(int strip, bool)
{
    if (strip < 0 || (strip & 1) != 0)
        return;
    const int slot = slotOf(strip);
    // A window showing the pair's second strip moves to the first: for strip 2 it must be recorded
    // under 3, then 2 gets status 2, 3 gets status 1 and the window is told to show 2. In all
    // other cases nothing moves.
    if (channels_[slot] != strip + 1 || !isEffectOn(strip))
        return;
    Q_EMIT effectEditValueChanged(strip, 2);
    Q_EMIT effectEditValueChanged(strip + 1, 1);
    channels_[slot] = strip;
    if (EffectWindow* window = windows_[slot])
        window->setChannel(strip);
}

void EffectManager::showWindows()
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (windows_[slot] && channels_[slot] != -1)
            windows_[slot]->show();
}

void EffectManager::hideWindows()
{
    // Only visibility changes. The slot and its strip stay recorded, so showWindows brings the
    // same windows back.
    for (int slot = 0; slot < kSlots; ++slot)
        if (windows_[slot] && channels_[slot] != -1)
            windows_[slot]->hide();
}

void EffectManager::closeWindows()
{
    // The event is posted, so each window handles it once the event loop runs; Qt then deletes the
    // event.
    for (const QPointer<EffectWindow>& window : windows_)
        if (window)
            QCoreApplication::postEvent(window.data(), new QEvent(QEvent::Close));
}

void EffectManager::deleteWindows()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        // Deletes at once, without waiting for the event loop; the slots are reset so that a later
        // request starts with a new window.
        delete windows_[slot].data();
        windows_[slot] = nullptr;
        channels_[slot] = -1;
    }
}

void EffectManager::showNoResourceMessage()
{
    MyMessageBox::warning(nullptr, tr("Not enough FX resources."), QMessageBox::Ok, QMessageBox::Ok);
}

void EffectManager::slotEffectChannelChanged(int strip)
{
    if (strip < 0 || strip > 3)
        return;
    const int slot = slotOf(strip);
    const int previous = channels_[slot];
    // The former strip and its partner get status 1 before the new strip gets 2. The order matters
    // within a pair: moving from 0 to 1 first reports 1 for both, then 2 for strip 1.
    if (previous != -1)
        emitEditWithPartner(previous, 1);
    channels_[slot] = strip;
    Q_EMIT effectEditValueChanged(strip, 2);
}

void EffectManager::slotPZBWEffectStateChanged(int strip, int state, int)
{
    setWindowState(strip, state);
}

void EffectManager::slotPZBWEffectStateChanged(int strip, int state)
{
    setWindowState(strip, state);
}

void EffectManager::slotDigitalLayoutChanged()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        const int strip = channels_[slot];
        if (strip == -1)
            continue;
        bool inLayout = false;
        // A strip counts as present if any of the four positions shows it. One that has dropped
        // out loses its window and its effect, since no strip on screen could control them any
        // more.
        for (int position = 0; position < 4; ++position)
            inLayout = inLayout || SetupData::layoutChannel(position) == strip;
        if (!inLayout) {
            setWindowState(strip, 1);
            if (api_)
                api_->removeEffect(kind(strip), device(strip));
        }
    }
}

} // namespace qb::app
