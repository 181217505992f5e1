// Device values and host values: the values of the hardware-setup window and of the channel
// panes, filled from the device memory, the user's changes written to it and the device's
// changes brought to the values.

#include "extension/core/QB_ZRPX.h"

#include <cstring>
#include <mutex>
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
#include "extension/core/ValueIds.h"

namespace qb::extension {

using namespace Kolvarden;
namespace mem = qb::mem;

namespace {

constexpr int32 kMaxOptionValue = 511;
constexpr int32 kOptionTextUnits = 256;

// The value texts of one parameter, as a list a text-list value takes.
struct OptionTexts {
    std::vector<std::u16string> texts;
    std::vector<const char16*> list; // null-ended, into texts
    int32 defaultValue = 0;

    void build()
    {
        list.clear();
        for (const std::u16string& t : texts)
            list.push_back(t.c_str());
        list.push_back(nullptr);
    }
};

// The parameters whose texts the values show, read once per process.
constexpr uint16 kOptionParameters[]
    = { mem::ChSendFxBusLevel, mem::FxCompDrive, mem::FxMorphValue, mem::FxRevBus1Level,
          mem::GtrFxCleanOutput, mem::GtrFxCrunchOutput, mem::GtrFxLeadOutput, mem::GtrFxDriveOutput };

std::mutex gOptionMutex;
bool gOptionsRead = false;
OptionTexts gOptions[std::size(kOptionParameters)];

// The amp model of an effect row (1..4) with its output value and parameter.
struct AmpOutput {
    int32 valueId;
    uint16 parameter;
};
constexpr AmpOutput kAmpOutputs[kEffectRowCount] = { { 0, 0 }, { kValueCleanOutput, mem::GtrFxCleanOutput },
    { kValueCrunchOutput, mem::GtrFxCrunchOutput }, { kValueLeadOutput, mem::GtrFxLeadOutput },
    { kValueDriveOutput, mem::GtrFxDriveOutput } };

int ampRowOfOutputValue(int32 id)
{
    for (int row = 1; row < kEffectRowCount; ++row)
        if (kAmpOutputs[row].valueId == id)
            return row;
    return -1;
}

int ampRowOfOutputParameter(int parameter)
{
    for (int row = 1; row < kEffectRowCount; ++row)
        if (kAmpOutputs[row].parameter == parameter)
            return row;
    return -1;
}

bool equalName(const char8* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

} // namespace

// ---- texts ----------------------------------------------------------------------------------

void readParameterTexts(IQBMemAPI* api, uint16 parameter, std::vector<std::u16string>& texts)
{
    texts.clear();
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t isSigned = 0;
    if (!api || api->getRange(parameter, &minimum, &maximum, &isSigned) < 0)
        return;
    maximum = std::min(maximum, kMaxOptionValue);
    for (int32_t value = 0; value <= maximum; ++value) {
        char16_t* text = nullptr;
        std::u16string entry;
        if (api->getValueText(parameter, 0, value, &text) >= 0 && text) {
            for (int32 n = 0; n < kOptionTextUnits && text[n]; ++n)
                entry.push_back(text[n]);
        }
        taskMemFree(text);
        texts.push_back(std::move(entry));
    }
}

const char16* const* QB_ZRPX::optionTexts(uint16 parameter, int32* defaultValue)
{
    std::lock_guard guard(gOptionMutex);
    if (!gOptionsRead) {
        IQBMemAPI* fresh = nullptr;
        if (!createMemAPIObject(&fresh, nullptr))
            return nullptr;
        for (size_t i = 0; i < std::size(kOptionParameters); ++i) {
            int32_t value = 0;
            int32_t isSigned = 0;
            if (fresh->getDefaultValue(kOptionParameters[i], &value, &isSigned, 0) >= 0)
                gOptions[i].defaultValue = value;
            readParameterTexts(fresh, kOptionParameters[i], gOptions[i].texts);
            gOptions[i].build();
        }
        fresh->Release();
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
    if (!found || found->getValue() == value)
        return false;
    found->setValue(value, notify);
    return true;
}

int QB_ZRPX::channelForUnit(int unit)
{
    if (unit < 0 || unit >= kDeviceChannelCount)
        return -1;
    int32_t paired = 0;
    if (memApi_ && memApi_->getValue(mem::ChPairOnf, uint16_t(unit), &paired, 0) >= 0 && paired)
        return pairRowOf(unit);
    return unit;
}

PValueContainer* QB_ZRPX::rowContainer(int row) const
{
    return row >= 0 && row < kHostRowCount ? rowContainers_[size_t(row)] : nullptr;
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
    hwContainer_ = container;
    for (int32 id : { kValuePageSelectRR, kValuePageSelectSt, kValuePageSelect, kValueReverbMatrix,
             kValueReverbLevel0, kValueEButton, kValueReverbType, kValueReverbTime, kValueReverbDestination,
             kValueInputLevel, kValueHpf, kValueLoopBack })
        createHWSetupValue(id, container, controller);
    return true;
}

bool QB_ZRPX::createHWSetupValue(int32 id, PValueContainer* container, IPlugController* controller)
{
    if (!memApi_ || !container)
        return false;
    if (findValueById(container, id))
        return true;
    auto* page = dynamic_cast<OHWSetupController*>(controller);
    IHostValue* value = nullptr;
    int32 defaultValue = 0;
    switch (id) {
    case kValuePageSelectRR:
        value = createOnOff(container, id, "pageSelectRR");
        setContainerValue(container, id, hwSetupTab_ == 0 ? 1 : 0, false);
        break;
    case kValuePageSelectSt:
        value = createOnOff(container, id, "pageSelectSt");
        setContainerValue(container, id, hwSetupTab_ == 1 ? 1 : 0, false);
        break;
    case kValuePageSelect:
        value = createStepped(container, id, "pageSelect", 4, hwSetupTab_);
        break;
    case kValueReverbMatrix: {
        auto matrix = locate<IHostValue>(container->factory(), kMatrixValueKind);
        if (!matrix)
            return false;
        if (page) {
            OReverbMatrixDef& definition = page->reverbMatrix();
            definition.addNameItem(0, kReverbOutputTexts[0]);
            definition.addValueItem(0, kValueReverbLevel0);
            definition.stateValueId = kValueReverbDestination;
            if (auto part = query<IMatrixValue>(matrix.get()))
                part->setMatrixDef(&definition);
        }
        return addMatrixValue(container, id, matrix.get());
    }
    case kValueReverbLevel0:
        value
            = createTextList(container, id, "reverbLevel0", optionTexts(mem::FxRevBus1Level, &defaultValue));
        break;
    case kValueEButton:
        value = createOnOff(container, id, "eButton");
        setContainerValue(container, id, windows_[kReverbWindow] ? 1 : 0, false);
        break;
    case kValueReverbType:
        value = createTextList(container, id, "reverbType", kReverbTypeTexts);
        break;
    case kValueReverbTime:
        value = createTextList(container, id, "reverbTime", nullptr);
        if (value && page) {
            page->reverbTimeRepresentation().parameter = mem::FxRevTime;
            if (auto part = query<IValueRepresentation>(value))
                part->setRepresentation(&page->reverbTimeRepresentation());
        }
        raise(reverbTimeTexts_);
        break;
    case kValueReverbDestination:
        if (!page)
            return false;
        value = createStepped(container, id, "reverbDestination", 0, 0);
        break;
    case kValueInputLevel:
        value = createTextList(container, id, "inputLevel", kInputLevelTexts);
        break;
    case kValueHpf:
        value = createTextList(container, id, "hpf", kHpfTexts);
        break;
    case kValueLoopBack:
        value = createOnOff(container, id, "loopBack");
        break;
    default:
        return false;
    }
    if (!value)
        return false;
    if (id == kValueReverbLevel0)
        if (auto attributes = query<IValueAttributes>(value))
            attributes->setDefault(float(defaultValue));
    const ParamUnit bound = hwSetupParameter(id);
    if (bound.address != kNoParameter)
        syncValueFromMemory(value, bound.address, bound.unit);
    return true;
}

ParamUnit QB_ZRPX::hwSetupParameter(int32 id)
{
    switch (id) {
    case kValueReverbLevel0:
        return { mem::FxRevBus1Level, 0 };
    case kValueReverbType:
        return { mem::FxRevType, 0 };
    case kValueReverbTime:
        return { mem::FxRevTime, 0 };
    case kValueReverbDestination:
        return { mem::PatchFxSend, 0 };
    case kValueHpf:
        return { mem::ChHpfFreq, 0 };
    case kValueInputLevel:
        return { mem::HaInputGain, 1 };
    case kValueLoopBack:
        return { mem::PatchLoopbackMode, 0 };
    default:
        return { kNoParameter, 0 };
    }
}

bool QB_ZRPX::onHWSetupValueChanged(IHostValue* value, int32 id)
{
    if (!memApi_ || !hwContainer_ || !value)
        return false;
    const int32 v = value->getValue();
    switch (id) {
    case kValuePageSelect:
        setContainerValue(hwContainer_, kValuePageSelectRR, v == 0 ? 1 : 0, false);
        setContainerValue(hwContainer_, kValuePageSelectSt, v == 1 ? 1 : 0, false);
        return true;
    case kValuePageSelectRR:
    case kValuePageSelectSt:
        if (v == 0)
            return false;
        hwSetupTab_ = id - kValuePageSelectRR;
        setContainerValue(hwContainer_, kValuePageSelect, hwSetupTab_, true);
        return true;
    case kValueReverbMatrix:
        return true;
    case kValueEButton:
        if ((v == 1) != bool(windows_[kReverbWindow]))
            raise(windowToggle_[kReverbWindow]);
        return true;
    case kValueReverbType:
        writeMemoryIfChanged(0, mem::FxRevType, v);
        if (windows_[kReverbWindow]) {
            raise(reverbWindowReopen_);
            closeWindow(kReverbWindow);
        }
        return true;
    case kValueHpf:
        for (int channel = 0; channel < kDeviceChannelCount; ++channel)
            writeMemoryIfChanged(channel, mem::ChHpfFreq, v);
        return true;
    case kValueReverbLevel0:
    case kValueReverbTime:
    case kValueReverbDestination:
    case kValueInputLevel:
    case kValueLoopBack: {
        const ParamUnit bound = hwSetupParameter(id);
        writeMemoryIfChanged(bound.unit, bound.address, v);
        return true;
    }
    default:
        return false;
    }
}

bool QB_ZRPX::convertHWSetupText(int32 parameter, int32, const char16* text, int32* value)
{
    if (!memApi_ || !text || !value || parameter < 0)
        return false;
    int32_t converted = 0;
    if (memApi_->getValueFromText(uint16_t(parameter), 0, text, &converted) < 0)
        return false;
    *value = converted;
    return true;
}

void QB_ZRPX::forgetHWSetupValues(PValueContainer* container)
{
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
    for (const std::u16string& t : texts)
        list.push_back(t.c_str());
    list.push_back(nullptr);
    if (auto part = query<IValueTextList>(value)) {
        part->clearList();
        part->setList(list.data());
    }
    int32_t defaultValue = 0;
    int32_t isSigned = 0;
    if (memApi_->getDefaultValue(mem::FxRevTime, &defaultValue, &isSigned, 0) >= 0)
        if (auto attributes = query<IValueAttributes>(value))
            attributes->setDefault(float(defaultValue));
    syncValueFromMemory(value, mem::FxRevTime, 0);
}

void QB_ZRPX::setReverbEditorValues(int32 open)
{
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
    if (equalName(name, "showInserts"))
        return flag(effectsEnabled_);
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
        skinObjectGiven_ = true;
        auto hostObject = locate<FUnknown>(locator_.get(), kSkinHostObjectIid);
        if (auto sink = query<ISkinHostObjectSink>(skin_.get()); sink && hostObject)
            sink->setHostObject(hostObject.get());
    }
    const char* name = where >= 1 ? "OrvaneInputHardwareAndOldStyleMixerOnChannelSettingWindow"
        : newerPaneStyle_         ? "OrvaneInputHardwareAndTavelo7StyleMixer"
                                  : "OrvaneInputHardwareAndOldStyleMixer";
    return skin_->createPane(name, parent, controller) == kResultOk;
}

bool QB_ZRPX::registerCustomPaneValues(PValueContainer* container, int32 row)
{
    if (row < 0 || row >= kHostRowCount)
        return false;
    rowContainers_[size_t(row)] = container;
    for (int32 id :
        { kValuePhaseInvert, kValueHighPassFilter, kValueReverbSend, kValueEditReverb, kValuePageReverb,
            kValuePhantomPower, kValueInsertMode, kValueDriveAmount, kValueMorphFactor, kValueEditInsert,
            kValueEffectType, kValueCleanOutput, kValueCrunchOutput, kValueLeadOutput, kValueDriveOutput })
        createCustomPaneValue(row, container, id);
    return true;
}

bool QB_ZRPX::createCustomPaneValue(int32 row, PValueContainer* container, int32 id)
{
    if (!memApi_ || !container)
        return false;
    if (findValueById(container, id))
        return true;
    const int channel = kHostChannelTable[size_t(row)].channels[0];
    IHostValue* value = nullptr;
    int32 defaultValue = 0;
    bool withDefault = false;
    auto textList = [&](const char* name, uint16 parameter) {
        withDefault = true;
        return createTextList(container, id, name, optionTexts(parameter, &defaultValue));
    };
    switch (id) {
    case kValuePhaseInvert:
        value = createOnOff(container, id, "phaseInvert");
        syncValueFromMemory(value, mem::ChPhaseOnf, channel);
        break;
    case kValueHighPassFilter:
        value = createOnOff(container, id, "highPassFilter");
        syncValueFromMemory(value, mem::ChHpfOnf, channel);
        break;
    case kValueReverbSend:
        value = textList("reverbSend", mem::ChSendFxBusLevel);
        syncValueFromMemory(value, mem::ChSendFxBusLevel, channel);
        break;
    case kValueEditReverb:
        value = createOnOff(container, id, "editReverb");
        setContainerValue(container, id, windows_[kReverbWindow] ? 1 : 0, false);
        break;
    case kValuePageReverb:
        value = createOnOff(container, id, "pageReverb");
        break;
    case kValuePhantomPower:
        value = createOnOff(container, id, "phantomPower");
        syncValueFromMemory(value, mem::HaP48VOnf, channel / 2);
        break;
    case kValueInsertMode:
        value = createStepped(container, id, "insertMode", 2, 1);
        break;
    case kValueDriveAmount:
        value = textList("driveAmount", mem::FxCompDrive);
        break;
    case kValueMorphFactor:
        value = textList("morphFactor", mem::FxMorphValue);
        break;
    case kValueEditInsert:
        value = createOnOff(container, id, "editInsert");
        setContainerValue(container, id, windows_[size_t(kChannelWindowFirst + row)] ? 1 : 0, false);
        break;
    case kValueEffectType:
        value = createTextList(
            container, id, "effectType", isPairRow(row) ? kChannelStripOnlyTexts : kEffectTypeTexts);
        break;
    case kValueCleanOutput:
        value = textList("gcleanOutputLevel", mem::GtrFxCleanOutput);
        break;
    case kValueCrunchOutput:
        value = textList("gcrunchOutputLevel", mem::GtrFxCrunchOutput);
        break;
    case kValueLeadOutput:
        value = textList("gleadOutputLevel", mem::GtrFxLeadOutput);
        break;
    case kValueDriveOutput:
        value = textList("gdriveOutputLevel", mem::GtrFxDriveOutput);
        break;
    default:
        return false;
    }
    if (!value)
        return false;
    if (withDefault)
        if (auto attributes = query<IValueAttributes>(value))
            attributes->setDefault(float(defaultValue));
    if (id == kValueInsertMode || id == kValueEffectType || id == kValueDriveAmount || id == kValueMorphFactor
        || ampRowOfOutputValue(id) > 0) {
        ChannelEffect effect;
        if (findChannelEffect(channel, effect)) {
            const int instance = effect.value - 1;
            if (id == kValueInsertMode)
                setContainerValue(container, id, effect.position, true);
            else if (id == kValueEffectType)
                setContainerValue(container, id, effect.model < 0 ? 0 : effect.model, true);
            else if (effect.model == 0 && instance >= 0 && id == kValueDriveAmount)
                syncValueFromMemory(value, mem::FxCompDrive, instance);
            else if (effect.model == 0 && instance >= 0 && id == kValueMorphFactor)
                syncValueFromMemory(value, mem::FxMorphValue, instance);
            else if (instance >= 0 && effect.model == ampRowOfOutputValue(id))
                syncValueFromMemory(value, kAmpOutputs[effect.model].parameter, instance);
        }
    }
    return true;
}

bool QB_ZRPX::onCustomPaneValueChanged(IHostValue* value, int32 id, int32 row)
{
    if (!memApi_ || !value || row < 0 || row >= kHostRowCount || !rowContainers_[size_t(row)])
        return false;
    const int32 v = value->getValue();
    const HostChannelRow& r = kHostChannelTable[size_t(row)];
    const int channel = r.channels[0];
    switch (id) {
    case kValuePhaseInvert:
        writeMemoryIfChanged(channel, mem::ChPhaseOnf, v);
        if (r.kind == 2)
            writeMemoryIfChanged(r.channels[1], mem::ChPhaseOnf, v);
        return true;
    case kValueHighPassFilter:
        writeMemoryIfChanged(channel, mem::ChHpfOnf, v);
        return true;
    case kValueReverbSend:
        writeMemoryIfChanged(channel, mem::ChSendFxBusLevel, v);
        return true;
    case kValueEditReverb:
        if ((v == 1) != bool(windows_[kReverbWindow]))
            raise(windowToggle_[kReverbWindow]);
        return true;
    case kValuePageReverb:
        if (v != 0) {
            if (windows_[kHWSetupWindow]) {
                bringToFront(kHWSetupWindow);
                setContainerValue(hwContainer_, kValuePageSelectRR, 1, true);
            } else {
                hwSetupTab_ = 0;
                raise(windowToggle_[kHWSetupWindow]);
            }
        }
        return true;
    case kValuePhantomPower:
        return true;
    case kValueInsertMode:
        if (!followingDevice_)
            changeInsertMode(value, row, v);
        return false;
    case kValueEffectType:
        if (!followingDevice_)
            changeEffectType(row, v);
        return false;
    case kValueDriveAmount:
    case kValueMorphFactor: {
        int32_t patch = 0;
        ChannelEffect effect;
        if (findChannelEffect(channel, effect) && effect.model == 0 && effect.value > 0) {
            (void)patch;
            writeMemoryIfChanged(
                effect.value - 1, id == kValueDriveAmount ? mem::FxCompDrive : mem::FxMorphValue, v);
        }
        return true;
    }
    case kValueEditInsert:
        if ((v == 1) != bool(windows_[size_t(kChannelWindowFirst + row)]))
            raise(windowToggle_[size_t(kChannelWindowFirst + row)]);
        return true;
    case kValueCleanOutput:
    case kValueCrunchOutput:
    case kValueLeadOutput:
    case kValueDriveOutput: {
        ChannelEffect effect;
        const int ampRow = ampRowOfOutputValue(id);
        if (findChannelEffect(channel, effect) && effect.position != kInsertNone && effect.model == ampRow
            && effect.value > 0)
            writeMemoryIfChanged(effect.value - 1, kAmpOutputs[ampRow].parameter, v);
        return true;
    }
    default:
        return false;
    }
}

void QB_ZRPX::forgetCustomPaneValues(PValueContainer* container, int32 row)
{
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
    return whileFollowingDevice([&] { return followDeviceChange(address, unit, value); });
}

bool QB_ZRPX::followDeviceChange(uint16_t address, uint16_t unit, int32_t value)
{
    const int channel = address == mem::HaP48VOnf ? unit * 2 : unit;
    const int row = channelForUnit(channel);
    PValueContainer* rows = rowContainer(row);
    switch (address) {
    case mem::ChPhaseOnf:
        return setContainerValue(rows, kValuePhaseInvert, value, true);
    case mem::ChHpfOnf:
        return setContainerValue(rows, kValueHighPassFilter, value, true);
    case mem::ChHpfFreq:
        return unit == 0 && setContainerValue(hwContainer_, kValueHpf, value, true);
    case mem::ChFxInsPrePatch:
    case mem::ChFxInsPostPatch:
    case mem::ChGtrFxInsPrePatch:
    case mem::ChGtrFxInsPostPatch: {
        int position = 0;
        if (!followEffectPatch(address, unit, value, row, isPairRow(row), position))
            return false;
        return setContainerValue(rows, kValueInsertMode, position, true);
    }
    case mem::ChSendFxBusLevel:
        return setContainerValue(rows, kValueReverbSend, value, true);
    case mem::HaP48VOnf: {
        bool changed = setContainerValue(rows, kValuePhantomPower, value, true);
        if (row >= 0 && row < 4)
            changed = setContainerValue(rowContainer(row + 1), kValuePhantomPower, value, true) || changed;
        return changed;
    }
    case mem::HaInputGain:
        return unit == 1 && setContainerValue(hwContainer_, kValueInputLevel, value, true);
    case mem::FxCompDrive:
    case mem::FxMorphValue:
    case mem::GtrFxCleanOutput:
    case mem::GtrFxCrunchOutput:
    case mem::GtrFxLeadOutput:
    case mem::GtrFxDriveOutput: {
        const bool strip = address == mem::FxCompDrive || address == mem::FxMorphValue;
        const int ampRow = strip ? 0 : ampRowOfOutputParameter(address);
        int found = -1;
        if (!findChannelWithEffectValue(unit + 1, kDeviceChannelCount, strip ? 0 : 1, found))
            return false;
        const int32 id = address == mem::FxCompDrive ? kValueDriveAmount
            : address == mem::FxMorphValue           ? kValueMorphFactor
                                                     : kAmpOutputs[ampRow].valueId;
        return setContainerValue(rowContainer(channelForUnit(found)), id, value, true);
    }
    case mem::FxRevType:
        if (!selectReverbEffect(value))
            return false;
        raise(reverbTimeTexts_);
        return setContainerValue(hwContainer_, kValueReverbType, value, true);
    case mem::FxRevTime:
        return !flag(reverbTimeTexts_) && setContainerValue(hwContainer_, kValueReverbTime, value, true);
    case mem::FxRevRoomSize:
        raise(reverbTimeTexts_);
        return false;
    case mem::FxRevBus1Level: {
        const bool changed = setContainerValue(hwContainer_, kValueReverbLevel0, value, true);
        refreshMatrixRows(0);
        return changed;
    }
    case mem::PatchFxSend: {
        const bool changed = setContainerValue(hwContainer_, kValueReverbDestination, value, true);
        refreshMatrixRows(-1);
        return changed;
    }
    case mem::GtrFxType: {
        const int ampHostRow = currentAmpUnit();
        if (ampHostRow < 0 || !selectAmpEffect(ampHostRow, value))
            return false;
        return setContainerValue(rowContainer(ampHostRow), kValueEffectType, value + 1, true);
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
    if (row >= 0) {
        matrix->refreshRow(row);
        return;
    }
    for (int32 r = 0; r < matrix->getRowCount(); ++r)
        matrix->refreshRow(r);
}

} // namespace qb::extension
