// The device connection state machine: the idle pass, the device check, setting the device up
// and releasing it, the host channels' panes and the extension's windows.

#include "extension/core/QB_ZRPX.h"

#include <cstdio>

#include "HostLinks.h"
#include "device/DeviceConstants.h"
#include "extension/HostServiceIds.h"
#include "extension/IAudioDriverInfo.h"
#include "extension/IDeviceSetupCall.h"
#include "extension/IHostChannels.h"
#include "extension/base/GlobalConstants.h"
#include "extension/core/ComRuntime.h"
#include "extension/core/ExtensionIds.h"
#include "extension/core/OCustomPaneController.h"
#include "extension/core/OHWSetupController.h"
#include "extension/core/ValueIds.h"
#include "extension/switcher/CDQSwitcherHigh.h"

namespace qb::extension {

using namespace Kolvarden;
namespace mem = qb::mem;

namespace {

// The firmware-version request goes out every this many idle passes while the device is set
// up and has not answered.
constexpr int32 kVersionPollCalls = 50;

constexpr char kProductName[] = "Kolvarden QB318";
// The set-up looks this node up by name in the host's device registry, and hostChannels() then
// looks for kChannelsName below it. A name that differs from the host's leaves the channel list
// empty, so no pane is attached.
constexpr char kChannelTreeName[] = "VST Mixer";
constexpr char kChannelsName[] = "Channels";

} // namespace

// True only once the switcher has been granted the device. A request still waiting in
// pendingSwitcher_ does not count.
bool QB_ZRPX::ownsDevice() const
{
    return switcher_ && switcher_->owned();
}

// A slot out of range and a slot with no open window both give null. The raw pointer is borrowed
// from windows_, which keeps its own reference.
FUnknown* QB_ZRPX::window(int slot) const
{
    return slot >= 0 && slot < kWindowCount ? windows_[size_t(slot)].get() : nullptr;
}

// ---- the idle pass --------------------------------------------------------------------------

void QB_ZRPX::onIdle()
{
    // Queued device values are handled first, so the steps below work from the current state even
    // on a pass that returns early.
    handleQueuedChanges();

    // The application answers a standing request when its switcher next looks.
    if (pendingSwitcher_ && pendingSwitcher_->retry() == 0) {
        // continueSetup() expects the switcher in switcher_ and resets it there when it fails, so
        // the move has to come first.
        switcher_ = std::move(pendingSwitcher_);
        if (continueSetup()) {
            raise(firstConnection_);
            raise(refreshAll_);
        }
    }

    // A check supersedes older set-up and release requests. Both flags are dropped here and at
    // most one is raised again from what the check finds, so a stale release cannot take down a
    // device that is present.
    if (take(deviceCheck_)) {
        take(setup_);
        take(release_);
        bool wanted = false;
        if (checkDeviceState(wanted)) {
            if (wanted) {
                raise(setup_);
            } else {
                // Before the windows close: the project gets back what it had when the
                // device comes again.
                keepCurrentProjectState();
                // With the device open, the closing windows, the panes and the release are all
                // served further down in this same pass, in that order. The release comes last
                // because the windows and panes still use what it takes away.
                requestAllWindowsClosed();
                raise(detachPanes_);
                raise(release_);
                pendingSwitcher_.reset();
            }
        }
    }

    // take() comes first, so the request is used up even if the device is already open or the
    // set-up has to wait. A waiting set-up carries on through pendingSwitcher_, not through this
    // flag.
    if (take(setup_) && !flag(deviceOpen_) && setupDevice()) {
        raise(firstConnection_);
        raise(refreshAll_);
    }

    // Until deviceOpen_ is set, passes end inside this branch. Flags raised by the set-up, such as
    // firstConnection_ and refreshAll_, stay raised and are served on the first pass after the
    // device has answered.
    if (!flag(deviceOpen_)) {
        // A device that went away before it ever answered is released all the same: the
        // application must get it back.
        if (switcher_ && take(release_)) {
            releaseDevice();
            return;
        }
        // The counter advances only while the switcher is held. It reaches 50 on the fiftieth such
        // pass, sends one request and starts again from 0, so the next goes out 50 passes later.
        if (switcher_ && ++versionPollCount_ % kVersionPollCalls == 0) {
            versionPollCount_ = 0;
            // The server may have missed the device at set-up (its own driver object can see
            // a device that came back later than ours): it must be open to be asked.
            if (memApi_ && memApi_->isDeviceOpen() != S_OK)
                memApi_->openDevice();
            sendVersionRequest();
        }
        return;
    }

    // Served before the project steps, so an apply raised here is carried out in this same pass.
    if (take(firstConnection_)) {
        // A device that comes back while a project is open gets that project's state, not
        // the default scene: the next save would store the defaults over the user's mix.
        if (currentProjectHasState())
            raise(projectApplyPending_);
        else
            sendDefaultScene();
        raise(sampleRateCheck_);
    }
    if (take(projectLoadPending_))
        loadPendingProject();
    // This follows the load so that a project which has just been loaded can be applied without
    // waiting for another pass.
    if (take(projectApplyPending_)) {
        if (applyCurrentProject()) {
            // The device is treated as new until it answers again.
            deviceOpen_.store(0);
            sendVersionRequest();
        }
        // The refresh must outlast the early return. After a successful apply deviceOpen_ is 0, so
        // the flag waits until the device has answered again, and the panes are then rebuilt from
        // the applied state.
        raise(refreshAll_);
        return;
    }

    if (take(rebuildPanes_))
        updateEffectsEnabled();
    if (take(refreshAll_)) {
        // A project's state applied while the device was being opened again moved its inserts
        // when no effect could be placed: each row's effect follows the device here.
        for (int row = 0; row < kHostRowCount; ++row) {
            // A row's effect is looked up under its first channel, also for a pair.
            const int channel = kHostChannelTable[size_t(row)].channels[0];
            ChannelEffect effect;
            if (!findChannelEffect(channel, effect) || effect.value <= 0)
                continue;
            const bool pre = effect.position == kInsertPre;
            // The patch address depends on two things: model 0 uses the ChFx addresses and other
            // models the ChGtrFx ones, each with a pre and a post variant. For example, model 0 at
            // kInsertPre gives ChFxInsPrePatch.
            const uint16_t patch = effect.model == 0
                ? (pre ? mem::ChFxInsPrePatch : mem::ChFxInsPostPatch)
                : (pre ? mem::ChGtrFxInsPrePatch : mem::ChGtrFxInsPostPatch);
            int position = 0;
            followEffectPatch(patch, uint16_t(channel), effect.value, row, isPairRow(row), position);
        }
        // Both flags are taken just below, detach before attach. Detaching empties the row
        // containers, and updateChannelPanes() then makes a new pane for each matched row instead
        // of skipping it as already served.
        raise(detachPanes_);
        raise(attachPanes_);
    }
    if (take(detachPanes_))
        detachCustomPanes();
    if (take(attachPanes_))
        updateChannelPanes();
    if (take(sampleRateCheck_) && model_) {
        int32_t rate = 0;
        if (model_->getSampleRate(&rate) >= 0) {
            setHostedEffectsSampleRate(rate);
            // exchange() returns the former setting, so panes are rebuilt only when the new rate
            // crosses between usable and unusable for the effects. rebuildPanes_ was already
            // looked at above, so the rebuild happens on the next pass.
            const uint8_t enabled = effectsRunAt(rate) ? 1 : 0;
            if (effectsEnabled_.exchange(enabled) != enabled)
                raise(rebuildPanes_);
        }
    }
    if (take(reverbTimeTexts_))
        refreshReverbTimeTexts();
    // One flag both opens and closes: the action depends on whether the slot holds a window now.
    // Code that wants a window closed must therefore raise the flag only while that window is
    // open.
    if (take(windowToggle_[kReverbWindow])) {
        if (windows_[kReverbWindow]) {
            closeWindow(kReverbWindow);
        } else if (memApi_) {
            // The editor to open follows the reverb type read from the device memory. If the read
            // fails, no window opens.
            int32_t type = 0;
            if (memApi_->getValue(mem::FxRevType, 0, &type, 0) >= 0)
                openReverbEditor(type);
        }
    }
    if (take(windowToggle_[kHWSetupWindow])) {
        if (windows_[kHWSetupWindow])
            closeWindow(kHWSetupWindow);
        else
            openHWSetupWindow();
    }
    for (int row = 0; row < kHostRowCount; ++row) {
        const int slot = kChannelWindowFirst + row;
        if (!take(windowToggle_[size_t(slot)]))
            continue;
        if (windows_[size_t(slot)])
            closeWindow(slot);
        else
            openChannelEffectEditor(row);
    }
    // Last in the pass, so that the window and pane requests above have been served while the
    // hosted effects and the device still exist.
    if (take(release_) && releaseDevice())
        deviceOpen_.store(0);
}

void QB_ZRPX::handleQueuedChanges()
{
    if (changes_.empty())
        return;
    // The batch is taken out before it is handled. A change queued by a handler goes to changes_
    // and waits for the next pass, so this loop cannot feed itself.
    changes_.takeAll(changeBatch_);
    for (const auto& change : changeBatch_)
        handleValueChanged(change.address, change.unit, change.value);
}

void QB_ZRPX::sendVersionRequest()
{
    if (model_)
        model_->sendCommand(kCmdVersionRequest, nullptr, 0);
}

// Marks the open windows only, because raising the toggle of an empty slot would open a window
// there. The closing itself happens in onIdle().
void QB_ZRPX::requestAllWindowsClosed()
{
    for (int slot = 0; slot < kWindowCount; ++slot)
        if (windows_[size_t(slot)])
            raise(windowToggle_[size_t(slot)]);
}

// An open window is brought to the front at once. Raising its toggle would close it, so the flag
// is used only when there is nothing to show yet.
void QB_ZRPX::requestHWSetupWindow()
{
    if (windows_[kHWSetupWindow])
        bringToFront(kHWSetupWindow);
    else
        raise(windowToggle_[kHWSetupWindow]);
}

// ---- device check ---------------------------------------------------------------------------

bool QB_ZRPX::isOwnAsioDriverSelected()
{
    // A missing driver service or a failed name query counts as another driver being selected,
    // which checkDeviceState() treats like an absent device.
    auto driver = service<IAudioDriverInfo>();
    char16 name[256] = {};
    return driver && driver->getSelectedDriverName(name, 256) == kResultOk
        && sameText(name, kOwnAsioDriverName);
}

bool QB_ZRPX::isDevicePresent()
{
    UsbBulkDeviceList list {};
    if (!readDeviceList(list))
        return false;
    bool present = false;
    for (uint32_t i = 0; i < list.count && !present; ++i) {
        // Records lie back to back as raw bytes, kUsbDeviceRecordSize apart. The fields are copied
        // out with memcpy because their offsets need not suit the alignment of the integer types.
        const uint8_t* record = list.records + size_t(i) * kUsbDeviceRecordSize;
        uint16_t product = 0;
        uint32_t connected = 0;
        std::memcpy(&product, record + kUsbRecordProductIdOffset, sizeof product);
        std::memcpy(&connected, record + kUsbRecordConnectedOffset, sizeof connected);
        // A matching product id is not enough: a record can be listed with its connected field at
        // 0, and the search then goes on to the next one.
        present = product == qb::device::kUsbProductId && connected != 0;
    }
    // The record array belongs to this function after a successful read, so it is freed whether or
    // not the device was found.
    taskMemFree(list.records);
    return present;
}

// The result says whether onIdle() has to act, and wanted says in which direction. True with
// wanted false means release, true with wanted true means set up, and false means the device is
// present and already open, so nothing changes.
bool QB_ZRPX::checkDeviceState(bool& wanted)
{
    wanted = false;
    if (!isOwnAsioDriverSelected())
        return true;
    // The second read runs only when the first finds nothing. One missed listing followed by a hit
    // counts as present; two misses in a row count as gone.
    if (!isDevicePresent() && !isDevicePresent())
        return true;
    if (flag(deviceOpen_))
        return false;
    wanted = true;
    return true;
}

// ---- set-up and release ---------------------------------------------------------------------

bool QB_ZRPX::setupDevice()
{
    // At most one switcher exists at a time, held or waiting. A second request while one is
    // waiting must not compete with it, since onIdle() already retries that one.
    if (switcher_ || pendingSwitcher_)
        return false;
    auto switcher = std::make_unique<CDQSwitcherHigh>();
    // Going on without the device would have two programs drive it: the request stays set
    // and the set-up goes on once the application has let go (see onIdle).
    if (switcher->acquire() != 0) {
        pendingSwitcher_ = std::move(switcher);
        return false;
    }
    switcher_ = std::move(switcher);
    return continueSetup();
}

// Second half of the set-up, reached directly from setupDevice() or later from onIdle() when a
// waiting request is granted. switcher_ must already hold the device. On failure it is reset,
// which gives the device up again, and the caller raises no connection flags.
bool QB_ZRPX::continueSetup()
{
    // releaseDevice() keeps memApi_ and model_, so a later set-up normally reuses them. A model
    // left without its memory object is released first, because createMemAPIObject() fills both
    // pointers.
    if (!memApi_) {
        if (model_) {
            model_->Release();
            model_ = nullptr;
        }
        createMemAPIObject(&memApi_, &model_);
    }
    if (memApi_ && !model_) {
        void* service = nullptr;
        // QueryInterface hands over a counted reference, which model_ keeps. The Release() above
        // is its counterpart.
        if (memApi_->QueryInterface(IID_IModelService, &service) >= 0)
            model_ = static_cast<IModelService*>(service);
    }
    if (!memApi_ || !model_) {
        switcher_.reset();
        return false;
    }
    // The comparison is with S_OK itself, not with success in general: S_FALSE is also a success
    // code but must lead to opening the device.
    if (memApi_->isDeviceOpen() != S_OK)
        memApi_->openDevice();
    // releaseDevice() walks the same observedPairs() list to remove these observers, so the list
    // has to stay the same between set-up and release.
    for (const ParamUnit& p : observedPairs())
        memApi_->addObserver(p.address, p.unit, &memObserver_);
    // The commands go out only once the status observer is registered, so that it is in place
    // before the device can answer. If the version request goes unanswered, onIdle() repeats it.
    if (model_->addStatusObserver(&statusObserver_) == S_OK) {
        model_->sendCommand(kCmdStatusCommand, nullptr, 1);
        model_->sendCommand(kCmdDumpRequestAll, nullptr, 0);
        model_->sendCommand(kCmdVersionRequest, nullptr, 0);
    }
    if (auto setupCall = service<IDeviceSetupCall>())
        setupCall->deviceSetupStarting();
    loadHostedEffects();
    auto devices = service<IDeviceRegistry>();
    if (devices) {
        // findDevice() returns a counted reference. Only the existence matters here, so it is
        // given back at once; adding the device again would put a second entry in the registry.
        if (FUnknown* existing = devices->findDevice(kHardwareDeviceName))
            existing->release();
        else
            devices->addDevice(kHardwareDeviceClassId, kHardwareDeviceName);
    }
    auto dependencies = service<IUpdateHandler>(kDependencyServiceIid);
    if (dependencies && devices) {
        if (FUnknown* tree = devices->findDevice(kChannelTreeName)) {
            dependencies->addDependent(tree, static_cast<IDependent*>(this));
            // The reference from findDevice() is adopted, not released. It keeps the tree alive
            // for hostChannels() and for removing the dependency in releaseDevice().
            channelTree_ = IPtr<FUnknown>::adopt(tree);
        }
    }
    return true;
}

// Undoes the set-up roughly in reverse: windows, registry entries, hosted effects, observers,
// device, switcher. It copes with a set-up that got only part of the way by testing each piece,
// and it returns true in every case. memApi_ and model_ stay for the next set-up.
bool QB_ZRPX::releaseDevice()
{
    // The editor windows show hosted effects that go now.
    closeWindow(kReverbWindow);
    for (int row = 0; row < kHostRowCount; ++row)
        closeWindow(kChannelWindowFirst + row);
    auto devices = service<IDeviceRegistry>();
    if (channelTree_) {
        if (auto dependencies = service<IUpdateHandler>(kDependencyServiceIid))
            dependencies->removeDependent(channelTree_, static_cast<IDependent*>(this));
        channelTree_.reset();
    }
    if (devices)
        if (FUnknown* device = devices->findDevice(kHardwareDeviceName)) {
            devices->removeDevice(device);
            device->release();
        }
    releaseHostedEffects();
    if (model_) {
        // Commands are sent only while the switcher is held, because without it the device is not
        // ours to drive. The observer is removed either way.
        if (switcher_) {
            model_->stopMeters();
            model_->sendCommand(kCmdStatusCommand, nullptr, 0);
        }
        model_->removeStatusObserver(&statusObserver_);
    }
    if (memApi_) {
        for (const ParamUnit& p : observedPairs())
            memApi_->removeObserver(p.address, p.unit, &memObserver_);
        // Closed after the observers are gone and before the switcher is reset, so the application
        // gets the device back only when this side has let go of it.
        memApi_->closeDevice();
    }
    switcher_.reset();
    pendingSwitcher_.reset();
    return true;
}

// ---- host channels and their panes ----------------------------------------------------------

std::vector<IPtr<FUnknown>> QB_ZRPX::hostChannels() const
{
    // Goes from the mixer tree to its channel folder and keeps the input channels among the
    // children. The list is empty if either node cannot be found. Entries hold their own
    // references, so callers can change panes while walking it.
    std::vector<IPtr<FUnknown>> channels;
    auto tree = query<IHostDeviceNode>(channelTree_.get());
    if (!tree)
        return channels;
    auto folder = query<IHostDeviceNode>(IPtr<FUnknown>::adopt(tree->findChild(kChannelsName)).get());
    if (!folder)
        return channels;
    for (int32 i = 0; i < folder->countChildren(); ++i) {
        auto child = IPtr<FUnknown>::adopt(folder->getChild(i));
        auto channel = query<IHostChannel>(child.get());
        if (channel && channel->isInputChannel())
            channels.emplace_back(child);
    }
    return channels;
}

int QB_ZRPX::countInputChannels() const
{
    return int(hostChannels().size());
}

// Finds the table row whose input ports the host channel uses. The port count must equal the row's
// kind and the names must agree in order, so a pair with its two ports swapped does not match.
// Returns the first matching row, -1 if the ports fit no row, or -2 if they could not be read.
int QB_ZRPX::matchChannelPorts(FUnknown* object) const
{
    auto channel = query<IHostChannel>(object);
    auto list = locate<IPortList>(locator_.get());
    if (!channel || !list || channel->getInputPorts(list) != kResultOk)
        return -2; // skipped
    const int32 count = list->getPortCount();
    for (int row = 0; row < kHostRowCount; ++row) {
        const HostChannelRow& r = kHostChannelTable[size_t(row)];
        if (r.kind != count)
            continue;
        bool match = true;
        for (int32 i = 0; i < count && match; ++i) {
            IPort* port = list->getPort(i);
            match = port && port->isValid() && sameText(port->getName(), inputPortName(r.channels[i]));
        }
        if (match)
            return row;
    }
    return -1;
}

// Takes off only pane controllers that OCustomPaneController::from() recognises as ours. Raising
// the toggles of open channel windows closes them later in the same idle pass, since onIdle()
// looks at those flags after this step.
void QB_ZRPX::detachCustomPanes()
{
    for (const IPtr<FUnknown>& object : hostChannels())
        if (auto channel = query<IHostChannel>(object.get());
            channel && OCustomPaneController::from(channel->getPaneController()))
            channel->setPaneController(nullptr);
    for (int row = 0; row < kHostRowCount; ++row) {
        rowContainers_[size_t(row)] = nullptr;
        if (windows_[size_t(kChannelWindowFirst + row)])
            raise(windowToggle_[size_t(kChannelWindowFirst + row)]);
    }
}

// Brings the panes in line with the host's present routing. The first loop only collects what to
// detach and attach. The changes follow, all detaching before any attaching, so a row given up by
// one channel is free when another takes it over.
void QB_ZRPX::updateChannelPanes()
{
    struct Entry {
        int row; // -1: none
        IPtr<FUnknown> channel;
    };
    std::vector<Entry> detach;
    std::vector<Entry> attach;
    // Keeps a row and a device channel from being served twice; the first host channel in the list
    // wins. If a pair has claimed device channels 0 and 1, a later mono channel on 0 gets no pane.
    bool rowTaken[kHostRowCount] = {};
    bool claimed[kDeviceChannelCount] = {};
    for (const IPtr<FUnknown>& object : hostChannels()) {
        const int row = matchChannelPorts(object.get());
        // The ports could not be read, so nothing is known about this channel and its pane stays
        // as it is.
        if (row == -2)
            continue;
        const HostChannelRow* r = row >= 0 ? &kHostChannelTable[size_t(row)] : nullptr;
        bool free = r && !rowTaken[row];
        for (int i = 0; free && i < r->kind; ++i)
            free = !claimed[r->channels[i]];
        if (!free) {
            detach.push_back({ -1, object });
            continue;
        }
        rowTaken[row] = true;
        for (int i = 0; i < r->kind; ++i)
            claimed[r->channels[i]] = true;
        auto channel = query<IHostChannel>(object.get());
        OCustomPaneController* own = OCustomPaneController::from(channel->getPaneController());
        const bool hasContainer = rowContainers_[size_t(row)] != nullptr;
        // A container without our pane, or our pane without a container, is half a connection.
        // Both sides are cleared so that the attach loop builds them anew.
        if (hasContainer != (own != nullptr))
            detach.push_back({ row, object });
        // The channel was moved to other ports. With a pane made for row 3 and ports now matching
        // row 5, the first entry clears row 5 and the second clears row 3 and takes the old pane
        // off.
        if (own && own->row() != row) {
            detach.push_back({ row, {} });
            detach.push_back({ own->row(), object });
        }
        attach.push_back({ row, object });
    }
    for (int row = 0; row < kHostRowCount; ++row)
        if (!rowTaken[row] && rowContainers_[size_t(row)])
            detach.push_back({ row, {} });

    for (const Entry& e : detach) {
        if (e.row >= 0 && e.row < kHostRowCount && rowContainers_[size_t(e.row)]) {
            clearChannel(kHostChannelTable[size_t(e.row)].channels[0]);
            rowContainers_[size_t(e.row)] = nullptr;
            if (windows_[size_t(kChannelWindowFirst + e.row)])
                raise(windowToggle_[size_t(kChannelWindowFirst + e.row)]);
        }
        if (auto channel = query<IHostChannel>(e.channel.get()); channel && channel->getPaneController())
            channel->setPaneController(nullptr);
    }
    for (const Entry& e : attach) {
        // A container that survived the detach loop means the row is already served properly, so
        // its pane and device values are left alone.
        if (rowContainers_[size_t(e.row)])
            continue;
        writeChannelPairFlags(kHostChannelTable[size_t(e.row)].channels[0], isPairRow(e.row));
        auto channel = query<IHostChannel>(e.channel.get());
        auto controller
            = IPtr<OCustomPaneController>::adopt(new OCustomPaneController(e.row, locator_.get(), this));
        paneControllers_.push_back(controller.get());
        channel->setPaneController(controller.get());
    }
}

// Replaces each of our panes with a new one for the same row, after effectsEnabled_ has changed.
// Unlike a detach, this does not clear the channel's values on the device.
void QB_ZRPX::updateEffectsEnabled()
{
    for (const IPtr<FUnknown>& object : hostChannels()) {
        auto channel = query<IHostChannel>(object.get());
        if (OCustomPaneController* own = OCustomPaneController::from(channel->getPaneController())) {
            auto controller = IPtr<OCustomPaneController>::adopt(
                new OCustomPaneController(own->row(), locator_.get(), this));
            paneControllers_.push_back(controller.get());
            channel->setPaneController(controller.get());
        }
    }
}

// Returns true only if a value was written. While followingDevice_ is set nothing is written, so a
// value that came from the device is not sent back to it. A failed read also prevents the write,
// as there is nothing to compare with.
bool QB_ZRPX::writeMemoryIfChanged(int channel, int parameter, int32_t value)
{
    int32_t current = 0;
    if (!memApi_ || followingDevice_
        || memApi_->getValue(uint16_t(parameter), uint16_t(channel), &current, 0) < 0 || current == value)
        return false;
    memApi_->setValue(uint16_t(parameter), uint16_t(channel), value, 0, 0, true);
    return true;
}

// Puts a channel that loses its pane back to neutral: phase, high-pass and effect send go to 0,
// and the effects at both insert positions, 0 and 1, are removed.
void QB_ZRPX::clearChannel(int channel)
{
    for (int parameter : { mem::ChPhaseOnf, mem::ChHpfOnf, mem::ChSendFxBusLevel })
        writeMemoryIfChanged(channel, parameter, 0);
    if (memApi_) {
        memApi_->removeEffect(0, uint16_t(channel));
        memApi_->removeEffect(1, uint16_t(channel));
    }
}

// The pair and fader-link flags change together. A mono row writes 0 to both, which undoes a
// pairing left by an earlier routing.
void QB_ZRPX::writeChannelPairFlags(int channel, bool pair)
{
    writeMemoryIfChanged(channel, mem::ChPairOnf, pair ? 1 : 0);
    writeMemoryIfChanged(channel, mem::ChFaderLinkOnf, pair ? 1 : 0);
}

// ---- windows ----------------------------------------------------------------------------------

IPtr<FUnknown> QB_ZRPX::showWindow(FUnknown* made, const char* title)
{
    // Takes over the caller's reference to the new window. Registering for the close notification
    // lets the slot be emptied when the user closes the window.
    auto window = IPtr<FUnknown>::adopt(made);
    if (auto host = query<IHostWindow>(window.get())) {
        host->show();
        host->registerCloseNotification(this);
        host->setTitle(title);
    }
    return window;
}

FUnknown* QB_ZRPX::openHWSetupWindow()
{
    if (!skin_)
        return nullptr;
    auto controller = IPtr<OHWSetupController>::adopt(new OHWSetupController(locator_.get(), this));
    setupControllers_.push_back(controller.get());
    FUnknown* made
        = skin_->createWindow("AudioHardwareSetupPanel", static_cast<IPlugController*>(controller.get()));
    if (!made)
        return nullptr;
    char title[128];
    std::snprintf(title, sizeof title, "%s Hardware Setup", kProductName);
    windows_[kHWSetupWindow] = showWindow(made, title);
    return windows_[kHWSetupWindow].get();
}

FUnknown* QB_ZRPX::openReverbEditor(int index)
{
    // The index is the reverb type as read from the device, so it is checked before it is added to
    // the first reverb slot.
    if (!skin_ || index < 0 || index >= kReverbTypeCount)
        return nullptr;
    FUnknown* made = createHostedEditorWindow(kReverbSlotFirst + index);
    if (!made)
        return nullptr;
    char title[128];
    std::snprintf(title, sizeof title, "%s LUM-Q", kProductName);
    windows_[kReverbWindow] = showWindow(made, title);
    setReverbEditorValues(1);
    return windows_[kReverbWindow].get();
}

FUnknown* QB_ZRPX::openChannelEffectEditor(int row)
{
    // A row without a container has no pane attached, and so no place to record that its editor is
    // open.
    if (!skin_ || row < 0 || row >= kHostRowCount || !rowContainers_[size_t(row)])
        return nullptr;
    const int slot = hostedEffectOfRow(row);
    if (slot < 0)
        return nullptr;
    FUnknown* made = createHostedEditorWindow(slot);
    if (!made)
        return nullptr;
    const HostChannelRow& r = kHostChannelTable[size_t(row)];
    char title[128];
    // Channel numbers count from 0 in the table and from 1 in the title: a pair on 0 and 1 ends in
    // "1-2", a mono row on 4 in "5".
    if (r.kind == 2)
        std::snprintf(title, sizeof title, "%s %s %d-%d", kProductName, channelEffectWindowName(slot),
            r.channels[0] + 1, r.channels[1] + 1);
    else
        std::snprintf(
            title, sizeof title, "%s %s %d", kProductName, channelEffectWindowName(slot), r.channels[0] + 1);
    windows_[size_t(kChannelWindowFirst + row)] = showWindow(made, title);
    // Reached only when the window exists, so a failed attempt leaves the edit value as it was.
    setContainerValue(rowContainers_[size_t(row)], kValueEditInsert, 1, true);
    return windows_[size_t(kChannelWindowFirst + row)].get();
}

void QB_ZRPX::closeWindow(int slot)
{
    // The local reference keeps the window alive through close(), during which the close
    // notification may already empty the slot. The comparison afterwards then finds a different
    // value and does not handle the closing twice. The slot is not range-checked here; callers
    // pass valid ones.
    IPtr<FUnknown> window = windows_[size_t(slot)];
    if (!window)
        return;
    if (auto host = query<IHostWindow>(window.get()))
        host->close();
    // A host that told nobody still loses the window here.
    if (windows_[size_t(slot)] == window)
        onWindowClosed(window.get());
}

void QB_ZRPX::bringToFront(int slot)
{
    if (auto host = query<IHostWindow>(windows_[size_t(slot)].get()))
        host->bringToFront();
}

} // namespace qb::extension
