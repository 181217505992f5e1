// Device values and host values: the values of the hardware-setup window and of the channel
// panes, filled from the device memory, the user's changes written to it and the device's
// changes brought to the values.

#include "extension/core/QB_ZRPX.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "HostLinks.h"
#include "extension/IMatrixDef.h"
#include "extension/IValueStringRepresentation.h"
#include "extension/base/GlobalConstants.h"
#include "extension/core/ComRuntime.h"
#include "extension/core/OCustomPaneController.h"
#include "extension/core/OHWSetupController.h"
#include "extension/core/PValueContainer.h"
#include "extension/core/PageValue.h"

namespace qb::extension {

using namespace Kolvarden;
namespace mem = qb::mem;

namespace {

// Fills the host values of the setup window and channel panes from device memory and carries
// changes both ways. Tables of PageValue entries drive it: an entry's kind picks the value
// created, where gives the device unit, write tells how user changes are stored, and role marks
// special handling. User changes enter through the ValueChanged handlers, device changes through
// handleValueChanged, which runs under whileFollowingDevice so that they are not sent back as user
// changes. Setup values use row -1; pane values use their host row. Window buttons and reverb-time
// texts raise flags for later work.
constexpr int32 kMaxOptionValue = 511;
constexpr int32 kOptionTextUnits = 256;

// The value texts of one parameter, as a list a text-list value takes.
struct OptionTexts {
    std::vector<std::u16string> texts;
    std::vector<const char16*> list; // null-ended, into texts
    int32 defaultValue = 0;

    // The list points into the strings of texts, so it must be built again after texts changes.
    // Three texts give four entries, the last one null.
    void build()
    {
        list.clear();
        for (const std::u16string& t : texts)
            list.push_back(t.c_str());
        list.push_back(nullptr);
    }
};

// The parameters whose value texts the values show (read once per process), ascending.
constexpr size_t countDeviceTexts(std::span<const PageValue> page)
{
    return size_t(std::ranges::count(page, ValueKind::kDeviceTexts, &PageValue::kind));
}
// Counted from both tables at compile time, so a new entry with device texts enlarges the arrays
// by itself.
constexpr size_t kOptionCount = countDeviceTexts(kHWSetupValues) + countDeviceTexts(kCustomPaneValues);
constexpr std::array<uint16, kOptionCount> kOptionParameters = [] {
    std::array<uint16, kOptionCount> list {};
    size_t n = 0;
    for (std::span<const PageValue> page :
        { std::span<const PageValue>(kHWSetupValues), std::span<const PageValue>(kCustomPaneValues) })
        for (const PageValue& value : page)
            if (value.kind == ValueKind::kDeviceTexts)
                list[n++] = value.address;
    // The position in this list is also the index into gOptions, so both must be walked with the
    // same index.
    std::ranges::sort(list);
    return list;
}();

// Guards the flag and the texts while they are read. After that they are not changed, so the lists
// handed out stay valid once the lock is released.
std::mutex gOptionMutex;
bool gOptionsRead = false;
OptionTexts gOptions[kOptionCount];

// A list of the module's texts as a list value takes it.
const char16* const* fixedTexts(ValueTexts texts, int row)
{
    // Only the effect types depend on the row: a pair row gets the channel-strip-only list. Null
    // means the entry names no fixed list.
    switch (texts) {
    case ValueTexts::kReverbTypes:
        return kReverbTypeTexts;
    case ValueTexts::kInputLevels:
        return kInputLevelTexts;
    case ValueTexts::kHpfFrequencies:
        return kHpfTexts;
    case ValueTexts::kEffectTypes:
        return isPairRow(row) ? kChannelStripOnlyTexts : kEffectTypeTexts;
    case ValueTexts::kNone:
        break;
    }
    return nullptr;
}

bool equalName(const char8* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

} // namespace

// ---- texts ----------------------------------------------------------------------------------

void readParameterTexts(IQBMemAPI* api, uint16 parameter, std::vector<std::u16string>& texts)
{
    // Cleared before the range is asked for, so a failure gives an empty list rather than the
    // texts of an earlier call.
    texts.clear();
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t isSigned = 0;
    if (!api || api->getRange(parameter, &minimum, &maximum, &isSigned) < 0)
        return;
    // Limits a list to 512 entries, for the values 0 to 511.
    maximum = std::min(maximum, kMaxOptionValue);
    // Counts from 0 and not from minimum, because a list entry's position has to equal its device
    // value.
    for (int32_t value = 0; value <= maximum; ++value) {
        char16_t* text = nullptr;
        std::u16string entry;
        // A value without a text still adds an empty entry. With a maximum of 3 and no text for 2,
        // the list has four entries and 3 keeps its place.
        if (api->getValueText(parameter, 0, value, &text) >= 0 && text) {
            for (int32 n = 0; n < kOptionTextUnits && text[n]; ++n)
                entry.push_back(text[n]);
        }
        // Each text is a block of its own that the caller has to free, after its characters were
        // copied above.
        taskMemFree(text);
        texts.push_back(std::move(entry));
    }
}

const char16* const* QB_ZRPX::optionTexts(uint16 parameter, int32* defaultValue)
{
    std::lock_guard guard(gOptionMutex);
    if (!gOptionsRead) {
        IQBMemAPI* fresh = nullptr;
        // The flag is still false here, so a later call tries again after a failure.
        if (!createMemAPIObject(&fresh, nullptr))
            return nullptr;
        for (size_t i = 0; i < std::size(kOptionParameters); ++i) {
            int32_t value = 0;
            int32_t isSigned = 0;
            // A default that cannot be read stays 0 and does not stop the texts from being read.
            if (fresh->getDefaultValue(kOptionParameters[i], &value, &isSigned, 0) >= 0)
                gOptions[i].defaultValue = value;
            readParameterTexts(fresh, kOptionParameters[i], gOptions[i].texts);
            gOptions[i].build();
        }
        fresh->Release();
        // Set last, so the texts count as read only when the whole table is filled.
        gOptionsRead = true;
    }
    for (size_t i = 0; i < std::size(kOptionParameters); ++i)
        if (kOptionParameters[i] == parameter) {
            if (defaultValue)
                *defaultValue = gOptions[i].defaultValue;
            return gOptions[i].list.data();
        }
    return nullptr;
}

// ---- shared operations --------------------------------------------------------------------------

bool QB_ZRPX::syncValueFromMemory(IHostValue* value, int parameter, int channel)
{
    int32_t current = 0;
    if (!value || !memApi_ || memApi_->getValue(uint16_t(parameter), uint16_t(channel), &current, 0) < 0)
        return false;
    // True is returned only when the host value really changed, so an equal value causes no
    // notification.
    if (value->getValue() == current)
        return false;
    // The device may change the value between the read and this set: the row takes the newer
    // one from the device's change that follows, and must not write the older one back.
    return whileFollowingDevice([&] {
        value->setValue(current, true);
        return true;
    });
}

bool QB_ZRPX::setContainerValue(PValueContainer* container, int32 id, int32 value, bool notify)
{
    IHostValue* found = findValueById(container, id);
    // A missing value and an unchanged one both give false. The equality check also ends the round
    // between page and tab values, which set each other.
    if (!found || found->getValue() == value)
        return false;
    found->setValue(value, notify);
    return true;
}

int QB_ZRPX::channelForUnit(int unit)
{
    if (unit < 0 || unit >= kDeviceChannelCount)
        return -1;
    // A paired channel is shown in its pair's row, any other in the row of its own number. If the
    // pairing cannot be read, the channel counts as unpaired; a unit out of range gives -1.
    int32_t paired = 0;
    if (memApi_ && memApi_->getValue(mem::ChPairOnf, uint16_t(unit), &paired, 0) >= 0 && paired)
        return pairRowOf(unit);
    return unit;
}

PValueContainer* QB_ZRPX::rowContainer(int row) const
{
    // Takes -1 as well, so the result of channelForUnit can be passed in unchecked.
    return row >= 0 && row < kHostRowCount ? rowContainers_[size_t(row)] : nullptr;
}

IHostValue* QB_ZRPX::createPageValue(
    PValueContainer* container, const PageValue& entry, int row, int32 initial)
{
    switch (entry.kind) {
    case ValueKind::kOnOff:
        return createOnOff(container, entry.id, entry.name);
    case ValueKind::kStepped:
        return createStepped(container, entry.id, entry.name, entry.steps, initial);
    case ValueKind::kFixedTexts:
        return createTextList(container, entry.id, entry.name, fixedTexts(entry.texts, row));
    case ValueKind::kDeviceTexts: {
        int32 defaultValue = 0;
        IHostValue* value
            = createTextList(container, entry.id, entry.name, optionTexts(entry.address, &defaultValue));
        // The default belongs to the device's parameter, so it is read together with the texts and
        // set on the value separately.
        if (value)
            if (auto attributes = query<IValueAttributes>(value))
                attributes->setDefault(float(defaultValue));
        return value;
    }
    case ValueKind::kLiveTexts:
        // Created without a list because these texts change with the reverb settings;
        // refreshReverbTimeTexts fills them in.
        return createTextList(container, entry.id, entry.name, nullptr);
    case ValueKind::kMatrix:
        break;
    }
    return nullptr;
}

std::optional<int> QB_ZRPX::deviceUnit(const PageValue& entry, int row)
{
    // Setup values come with row -1 and so get no channel, which leaves kFixed as the one case
    // that yields a unit for them.
    const int channel = row >= 0 && row < kHostRowCount ? kHostChannelTable[size_t(row)].channels[0] : -1;
    switch (entry.where) {
    case ValueUnit::kFixed:
        return entry.unit;
    case ValueUnit::kChannel:
        return channel >= 0 ? std::optional<int>(channel) : std::nullopt;
    case ValueUnit::kHeadAmp:
        // Two channels share a head amp: channels 2 and 3 both give unit 1.
        return channel >= 0 ? std::optional<int>(channel / 2) : std::nullopt;
    case ValueUnit::kEffect: {
        ChannelEffect effect;
        // The patch value counts from 1 and 0 means no effect, so a value of 3 is unit 2. The
        // model must match too, or the entry would address the unit of another effect type.
        if (channel >= 0 && findChannelEffect(channel, effect) && effect.model == entry.unit
            && effect.value > 0)
            return effect.value - 1;
        return std::nullopt;
    }
    case ValueUnit::kNone:
        break;
    }
    return std::nullopt;
}

void QB_ZRPX::writeValue(const PageValue& entry, int row, int32 value)
{
    switch (entry.write) {
    case ValueWrite::kNever:
        return;
    case ValueWrite::kEveryChannel:
        // One host value stands for the whole device here, so it is written to each channel.
        for (int channel = 0; channel < kDeviceChannelCount; ++channel)
            writeMemoryIfChanged(channel, entry.address, value);
        return;
    case ValueWrite::kUnit:
    case ValueWrite::kBothOfPair:
        if (const auto unit = deviceUnit(entry, row))
            writeMemoryIfChanged(*unit, entry.address, value);
        // deviceUnit knows only the first channel of a row, so the second one of a pair is written
        // separately.
        if (entry.write == ValueWrite::kBothOfPair && isPairRow(row))
            writeMemoryIfChanged(kHostChannelTable[size_t(row)].channels[1], entry.address, value);
        return;
    }
}

int QB_ZRPX::windowOfValue(const PageValue& entry, int row)
{
    if (entry.role == ValueRole::kReverbWindow)
        return kReverbWindow;
    // onWindowClosed undoes this sum to get back from the slot to the row, so both must change
    // together.
    if (entry.role == ValueRole::kEffectWindow && row >= 0 && row < kHostRowCount)
        return kChannelWindowFirst + row;
    return -1;
}

void QB_ZRPX::showWindowState(PValueContainer* container, const PageValue& entry, int row)
{
    // Shown without notification, because this reports a state and is no request to open or close
    // the window.
    if (const int slot = windowOfValue(entry, row); slot >= 0)
        setContainerValue(container, entry.id, windows_[size_t(slot)] ? 1 : 0, false);
}

bool QB_ZRPX::toggleWindowTo(const PageValue& entry, int row, int32 open)
{
    const int slot = windowOfValue(entry, row);
    if (slot < 0)
        return false;
    // Only 1 asks for an open window. A button that already agrees with its window raises nothing,
    // so setting it to match has no effect.
    if ((open == 1) != bool(windows_[size_t(slot)]))
        raise(windowToggle_[size_t(slot)]);
    // True tells the caller that the value is a window button and must not be written to the
    // device.
    return true;
}

// ---- the hardware-setup window's values ---------------------------------------------------------

bool QB_ZRPX::hasHWSetupItem(const char8* name)
{
    for (const char* item : { "showHeadphoneRouting", "showReverbRouting", "showMasterLevel", "showSettings",
             "showOutputRouting" })
        if (equalName(name, item))
            return true;
    return false;
}

bool QB_ZRPX::registerHWSetupValues(PValueContainer* container, IPlugController* controller)
{
    // Set before the values are created, since handlers and refreshes look them up through this
    // member.
    hwContainer_ = container;
    for (const PageValue& value : kHWSetupValues)
        createHWSetupValue(value, container, controller);
    return true;
}

bool QB_ZRPX::createHWSetupValue(
    const PageValue& entry, PValueContainer* container, IPlugController* controller)
{
    if (!memApi_ || !container)
        return false;
    // An existing value counts as success and is left as it is, so registering twice does no harm.
    if (findValueById(container, entry.id))
        return true;
    auto* page = dynamic_cast<OHWSetupController*>(controller);
    if (entry.role == ValueRole::kReverbMatrix) {
        auto matrix = locate<IHostValue>(container->factory(), kMatrixValueKind);
        if (!matrix)
            return false;
        // Without a page controller the matrix is still created, but gets no definition.
        if (page) {
            OReverbMatrixDef& definition = page->reverbMatrix();
            definition.addNameItem(0, kReverbOutputTexts[0]);
            definition.addValueItem(0, kValueReverbLevel0);
            definition.stateValueId = kValueReverbDestination;
            if (auto part = query<IMatrixValue>(matrix.get()))
                part->setMatrixDef(&definition);
        }
        return addMatrixValue(container, entry.id, matrix.get());
    }
    if (entry.role == ValueRole::kMatrixState && !page)
        return false;
    // The page value starts at the tab remembered from the last window or project, not at the
    // table's initial value.
    IHostValue* value = createPageValue(
        container, entry, -1, entry.role == ValueRole::kSetupPage ? hwSetupTab_ : entry.initial);
    if (entry.kind == ValueKind::kLiveTexts) {
        if (value && page) {
            page->reverbTimeRepresentation().parameter = entry.address;
            if (auto part = query<IValueRepresentation>(value))
                part->setRepresentation(&page->reverbTimeRepresentation());
        }
        // Reading the texts is left to refreshReverbTimeTexts, which also brings the value itself
        // up to date.
        raise(reverbTimeTexts_);
    }
    if (!value)
        return false;
    // Marks the remembered tab without notification, so building the window does not count as the
    // user choosing a tab.
    if (entry.role == ValueRole::kSetupTab)
        setContainerValue(container, entry.id, hwSetupTab_ == entry.tab ? 1 : 0, false);
    showWindowState(container, entry, -1);
    if (const auto unit = deviceUnit(entry, -1))
        syncValueFromMemory(value, entry.address, *unit);
    return true;
}

bool QB_ZRPX::onHWSetupValueChanged(IHostValue* value, int32 id)
{
    if (!memApi_ || !hwContainer_ || !value)
        return false;
    const PageValue* entry = findPageValue(kHWSetupValues, id);
    if (!entry)
        return false;
    const int32 v = value->getValue();
    // Window buttons are sorted out first, so they do not reach writeValue.
    if (toggleWindowTo(*entry, -1, v))
        return true;
    switch (entry->role) {
    case ValueRole::kSetupPage:
        // Page 2 sets the tab whose number is 2 to 1 and the others to 0. It is done silently, so
        // the tabs do not select the page again.
        for (const PageValue& tab : kHWSetupValues)
            if (tab.role == ValueRole::kSetupTab)
                setContainerValue(hwContainer_, tab.id, v == tab.tab ? 1 : 0, false);
        return true;
    case ValueRole::kSetupTab:
        // A tab going to 0 is merely the one being left; the tab that goes to 1 carries the
        // choice.
        if (v == 0)
            return false;
        hwSetupTab_ = entry->tab;
        // Notified, so that the page branch above runs and releases the other tabs.
        setContainerValue(hwContainer_, kValuePageSelect, hwSetupTab_, true);
        return true;
    default:
        break;
    }
    writeValue(*entry, -1, v);
    if (entry->role == ValueRole::kReverbType && windows_[kReverbWindow]) {
        // The editor window belongs to the reverb of the old type: it reopens with the new one.
        raise(reverbWindowReopen_);
        // The reopen mark must be raised before this call, because onWindowClosed takes it while
        // the window closes.
        closeWindow(kReverbWindow);
    }
    return true;
}

bool QB_ZRPX::convertHWSetupText(int32 parameter, int32, const char16* text, int32* value)
{
    if (!memApi_ || !text || !value || parameter < 0)
        return false;
    // Converted into a local, so the caller's value stays untouched when the device does not
    // accept the text.
    int32_t converted = 0;
    if (memApi_->getValueFromText(uint16_t(parameter), 0, text, &converted) < 0)
        return false;
    *value = converted;
    return true;
}

void QB_ZRPX::forgetHWSetupValues(PValueContainer* container)
{
    // A newer window may have registered its container already, and that one must not be forgotten
    // with the old.
    if (hwContainer_ == container)
        hwContainer_ = nullptr;
    std::erase_if(
        setupControllers_, [container](OHWSetupController* c) { return c->container() == container; });
}

void QB_ZRPX::refreshReverbTimeTexts()
{
    IHostValue* value = findValueById(hwContainer_, kValueReverbTime);
    if (!value || !memApi_)
        return;
    std::vector<std::u16string> texts;
    readParameterTexts(memApi_, mem::FxRevTime, texts);
    std::vector<const char16*> list;
    // These pointers refer to the strings in texts, which must stay unchanged until the list has
    // been set.
    for (const std::u16string& t : texts)
        list.push_back(t.c_str());
    list.push_back(nullptr);
    if (auto part = query<IValueTextList>(value)) {
        // The old entries are cleared first, so texts of the earlier reverb settings do not remain
        // in the list.
        part->clearList();
        part->setList(list.data());
    }
    int32_t defaultValue = 0;
    int32_t isSigned = 0;
    if (memApi_->getDefaultValue(mem::FxRevTime, &defaultValue, &isSigned, 0) >= 0)
        if (auto attributes = query<IValueAttributes>(value))
            attributes->setDefault(float(defaultValue));
    // Done after the new list is in place, so the value is set against the texts it belongs to.
    syncValueFromMemory(value, mem::FxRevTime, 0);
}

void QB_ZRPX::setReverbEditorValues(int32 open)
{
    // Opening notifies, closing does not: when onWindowClosed passes 0 the window's slot is still
    // filled, and a notified 0 would raise the toggle again.
    setContainerValue(hwContainer_, kValueEButton, open, open != 0);
    for (PValueContainer* container : rowContainers_)
        setContainerValue(container, kValueEditReverb, open, open != 0);
}

// ---- a channel pane's values ----------------------------------------------------------------------

bool QB_ZRPX::hasCustomPaneItem(const char8* name, int32 channelType)
{
    if (!name)
        return false;
    for (const char* item :
        { "hasHardwareCustomPane", "hasInserts", "showReverb", "showSetupReverb", "showPhaseInvert" })
        if (equalName(name, item))
            return true;
    // The one answer here that can change while running: inserts are shown only while effects are
    // enabled.
    if (equalName(name, "showInserts"))
        return flag(effectsEnabled_);
    // These input switches are left out for channel types 2, 3 and 5; type 1, for example, gets
    // them.
    for (const char* item : { "showInputPad", "showPhantomPower", "showHighPassFilter" })
        if (equalName(name, item))
            return channelType != 2 && channelType != 3 && channelType != 5;
    return false;
}

bool QB_ZRPX::openCustomPane(FUnknown* parent, FUnknown* controller, int32 where)
{
    if (!skin_)
        return false;
    if (!skinObjectGiven_) {
        // Set before the attempt, so the host object is offered to the skin once, even if it could
        // not be found.
        skinObjectGiven_ = true;
        auto hostObject = locate<FUnknown>(locator_.get(), kSkinHostObjectIid);
        if (auto sink = query<ISkinHostObjectSink>(skin_.get()); sink && hostObject)
            sink->setHostObject(hostObject.get());
    }
    // The channel-setting window takes precedence: with where at 1 or more the pane style is not
    // looked at.
    const char* name = where >= 1 ? "OrvaneInputHardwareAndOldStyleMixerOnChannelSettingWindow"
        : newerPaneStyle_         ? "OrvaneInputHardwareAndTavelo7StyleMixer"
                                  : "OrvaneInputHardwareAndOldStyleMixer";
    return skin_->createPane(name, parent, controller) == kResultOk;
}

bool QB_ZRPX::registerCustomPaneValues(PValueContainer* container, int32 row)
{
    if (row < 0 || row >= kHostRowCount)
        return false;
    // Stored before the values are created, so device changes can already reach the row's values
    // by then.
    rowContainers_[size_t(row)] = container;
    for (const PageValue& value : kCustomPaneValues)
        createCustomPaneValue(row, container, value);
    return true;
}

bool QB_ZRPX::createCustomPaneValue(int32 row, PValueContainer* container, const PageValue& entry)
{
    if (!memApi_ || !container)
        return false;
    if (findValueById(container, entry.id))
        return true;
    IHostValue* value = createPageValue(container, entry, row, entry.initial);
    if (!value)
        return false;
    showWindowState(container, entry, row);
    if (const auto unit = deviceUnit(entry, row))
        syncValueFromMemory(value, entry.address, *unit);
    if (entry.role == ValueRole::kInsertMode || entry.role == ValueRole::kEffectType) {
        // Both values are taken from the effect found on the row's first channel: the insert mode
        // shows its position, the effect type its model. A negative model shows as entry 0.
        ChannelEffect effect;
        if (findChannelEffect(kHostChannelTable[size_t(row)].channels[0], effect))
            setContainerValue(container, entry.id,
                entry.role == ValueRole::kInsertMode ? effect.position : std::max(effect.model, 0), true);
    }
    return true;
}

bool QB_ZRPX::onCustomPaneValueChanged(IHostValue* value, int32 id, int32 row)
{
    if (!memApi_ || !value || row < 0 || row >= kHostRowCount || !rowContainers_[size_t(row)])
        return false;
    const PageValue* entry = findPageValue(kCustomPaneValues, id);
    if (!entry)
        return false;
    const int32 v = value->getValue();
    if (toggleWindowTo(*entry, row, v))
        return true;
    switch (entry->role) {
    case ValueRole::kOpensReverbSetup:
        if (v != 0) {
            // An open setup window is brought forward and switched to its page at once. Otherwise
            // the tab is set to 0 before the toggle is raised, because the new window reads it
            // when its values are created.
            if (windows_[kHWSetupWindow]) {
                bringToFront(kHWSetupWindow);
                setContainerValue(hwContainer_, kValuePageSelectRR, 1, true);
            } else {
                hwSetupTab_ = 0;
                raise(windowToggle_[kHWSetupWindow]);
            }
        }
        return true;
    case ValueRole::kInsertMode:
        // A change that came from the device is already in its memory; acting on it here would
        // send it back.
        if (!followingDevice_)
            changeInsertMode(value, row, v);
        return false;
    case ValueRole::kEffectType:
        if (!followingDevice_)
            changeEffectType(row, v);
        return false;
    default:
        writeValue(*entry, row, v);
        return true;
    }
}

void QB_ZRPX::forgetCustomPaneValues(PValueContainer* container, int32 row)
{
    // The row is cleared only if it still holds this container, since a newer pane may have taken
    // it over.
    if (row >= 0 && row < kHostRowCount && rowContainers_[size_t(row)] == container)
        rowContainers_[size_t(row)] = nullptr;
    std::erase_if(
        paneControllers_, [container](OCustomPaneController* c) { return c->container() == container; });
}

// ---- device changes ---------------------------------------------------------------------------------

bool QB_ZRPX::handleValueChanged(uint16_t address, uint16_t unit, int32_t value)
{
    if (!memApi_)
        return false;
    // Marks the changes made inside as the device's own, so the insert and effect handlers skip
    // them.
    return whileFollowingDevice([&] { return followDeviceChange(address, unit, value); });
}

bool QB_ZRPX::followDeviceChange(uint16_t address, uint16_t unit, int32_t value)
{
    // The setup table is asked first, so an address that follows in both tables reaches only the
    // setup value.
    if (const PageValue* entry = findFollowingValue(kHWSetupValues, address))
        return followHWSetupValue(*entry, unit, value);
    if (const PageValue* entry = findFollowingValue(kCustomPaneValues, address))
        return followCustomPaneValue(*entry, unit, value);
    switch (address) {
    case mem::ChFxInsPrePatch:
    case mem::ChFxInsPostPatch:
    case mem::ChGtrFxInsPrePatch:
    case mem::ChGtrFxInsPostPatch: {
        // The unit is a channel here, so a paired channel is answered in the row of its pair.
        const int row = channelForUnit(unit);
        int position = 0;
        if (!followEffectPatch(address, unit, value, row, isPairRow(row), position))
            return false;
        return setContainerValue(rowContainer(row), kValueInsertMode, position, true);
    }
    case mem::GtrFxType: {
        const int ampHostRow = currentAmpUnit();
        if (ampHostRow < 0 || !selectAmpEffect(ampHostRow, value))
            return false;
        // The device counts the types from 0 while the list keeps entry 0 for itself, so type 0
        // selects entry 1.
        return setContainerValue(rowContainer(ampHostRow), kValueEffectType, value + 1, true);
    }
    case mem::FxRevRoomSize:
        // The room size changes the texts of the reverb time, not a value shown here, so the
        // refresh is only requested and nothing is reported as changed.
        raise(reverbTimeTexts_);
        return false;
    default:
        return false;
    }
}

bool QB_ZRPX::followHWSetupValue(const PageValue& entry, uint16_t unit, int32_t value)
{
    // The same address exists for several units; the setup window follows the one named in its
    // table.
    if (unit != entry.unit)
        return false;
    if (entry.role == ValueRole::kReverbType) {
        if (!selectReverbEffect(value))
            return false;
        // The reverb-time texts depend on the type as well, so they are requested again.
        raise(reverbTimeTexts_);
    }
    // Pending texts: their refresh reads the value with them.
    if (entry.kind == ValueKind::kLiveTexts && flag(reverbTimeTexts_))
        return false;
    const bool changed = setContainerValue(hwContainer_, entry.id, value, true);
    // A level belongs to the matrix's first row, so that row is enough; a state change redraws all
    // rows.
    if (entry.role == ValueRole::kMatrixLevel)
        refreshMatrixRows(0);
    else if (entry.role == ValueRole::kMatrixState)
        refreshMatrixRows(-1);
    return changed;
}

bool QB_ZRPX::followCustomPaneValue(const PageValue& entry, uint16_t unit, int32_t value)
{
    switch (entry.where) {
    case ValueUnit::kChannel:
        // When no pane is open for the row, rowContainer gives null and there is no value to
        // update.
        return setContainerValue(rowContainer(channelForUnit(unit)), entry.id, value, true);
    case ValueUnit::kHeadAmp: {
        // Unit 1 starts at channel 2. Unpaired, that is row 2, and row 3 is set as well; a row
        // from 4 on is set alone.
        const int row = channelForUnit(unit * 2);
        // The second set below stands before the or, so it runs even when the first one already
        // reported a change.
        bool changed = setContainerValue(rowContainer(row), entry.id, value, true);
        // Unpaired, the head amp's second channel has a row of its own.
        if (row >= 0 && row < 4)
            changed = setContainerValue(rowContainer(row + 1), entry.id, value, true) || changed;
        return changed;
    }
    case ValueUnit::kEffect: {
        int found = -1;
        // One is added because patch values count from 1, the reverse of the step in deviceUnit.
        // If no channel uses this effect unit, there is no row to update.
        if (!findChannelWithEffectValue(unit + 1, kDeviceChannelCount, entry.unit, found))
            return false;
        return setContainerValue(rowContainer(channelForUnit(found)), entry.id, value, true);
    }
    default:
        return false;
    }
}

void QB_ZRPX::refreshMatrixRows(int32 row)
{
    auto matrix = query<IMatrixValue>(findValueById(hwContainer_, kValueReverbMatrix));
    if (!matrix)
        return;
    // A negative row stands for the whole matrix, as followHWSetupValue passes it after a state
    // change.
    if (row >= 0) {
        matrix->refreshRow(row);
        return;
    }
    for (int32 r = 0; r < matrix->getRowCount(); ++r)
        matrix->refreshRow(r);
}

} // namespace qb::extension
