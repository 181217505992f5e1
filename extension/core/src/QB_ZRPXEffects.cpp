// The hosted effects and the channel effects: where an effect sits on a device channel, its
// insertion, move and removal, and the hosted effects attached to the device memory of the
// effect that is active on the device.

#include "extension/core/QB_ZRPX.h"

#include <algorithm>

#include "HostLinks.h"
#include "extension/IOrvanePlugin.h"
#include "extension/core/CustomPanePluginEditController.h"
#include "extension/core/CustomPaneVstPlugin.h"
#include "extension/core/PValueContainer.h"
#include "extension/core/ValueIds.h"

namespace qb::extension {

using namespace Kolvarden;
namespace mem = qb::mem;

namespace {

// The DSP refuses an effect: no room on it.
constexpr HRESULT kNoDspRoom = 0x100;

bool readPatch(IQBMemAPI* api, uint16 address, int channel, int32_t& value)
{
    value = 0;
    return api && api->getValue(address, uint16_t(channel), &value, 0) >= 0;
}

} // namespace

// ---- slots ------------------------------------------------------------------------------------

void QB_ZRPX::loadHostedEffects()
{
    const auto& table = hostedEffectTable();
    for (int slot = 0; slot < kHostedEffectCount; ++slot) {
        const HostedEffectEntry& entry = table[size_t(slot)];
        auto* effect = new CustomPaneVstPlugin(entry.name, kHostedEffectVendor);
        if (!effect->instantiate(entry.classText, context_, entry.presetClassText)) {
            effect->release();
            continue;
        }
        slots_[size_t(slot)] = effect;
        detachHostedEffect(slot);
    }
    int32_t type = 0;
    if (memApi_ && memApi_->getValue(mem::FxRevType, 0, &type, 0) >= 0 && type >= 0 && type < kReverbTypeCount
        && slots_[size_t(type)])
        attachHostedEffect(type, 0, memApi_, kRowReverb);
}

void QB_ZRPX::releaseHostedEffects()
{
    for (int slot = 0; slot < kHostedEffectCount; ++slot) {
        if (!slots_[size_t(slot)])
            continue;
        detachHostedEffect(slot);
        std::exchange(slots_[size_t(slot)], nullptr)->release();
    }
}

void QB_ZRPX::setHostedEffectsSampleRate(int32_t rate)
{
    // Every effect gets the rate, even after a slot that could not be loaded.
    for (CustomPaneVstPlugin* effect : slots_)
        if (effect)
            effect->setSampleRate(double(rate));
}

CustomPaneVstPlugin* QB_ZRPX::hostedEffect(int slot) const
{
    return slot >= 0 && slot < kHostedEffectCount ? slots_[size_t(slot)] : nullptr;
}

int QB_ZRPX::hostedEffectOfRow(int row) const
{
    for (int slot = kMonoStripSlotFirst; slot < kHostedEffectCount; ++slot)
        if (slots_[size_t(slot)] && slots_[size_t(slot)]->hostRow.load() == row)
            return slot;
    return -1;
}

bool QB_ZRPX::attachHostedEffect(int slot, int unit, IQBMemAPI* api, int row)
{
    CustomPaneVstPlugin* effect = hostedEffect(slot);
    auto plugin = query<IOrvanePlugin>(effect ? effect->component() : nullptr);
    if (!plugin)
        return false;
    plugin->attachDevice(api, uint16(unit), false);
    plugin->setDeviceFlag(true);
    effect->hostRow.store(row);
    return true;
}

bool QB_ZRPX::detachHostedEffect(int slot)
{
    CustomPaneVstPlugin* effect = hostedEffect(slot);
    if (!effect)
        return false;
    auto plugin = query<IOrvanePlugin>(effect->component());
    if (plugin) {
        plugin->attachDevice(nullptr, 0, false);
        plugin->setDeviceFlag(false);
    }
    effect->hostRow.store(kRowFree);
    effect->dropCurrentPreset();
    return bool(plugin);
}

FUnknown* QB_ZRPX::createHostedEditorWindow(int slot)
{
    CustomPaneVstPlugin* effect = hostedEffect(slot);
    const char* name = effect ? selectEditorTemplate(context_) : nullptr;
    if (!name || !skin_)
        return nullptr;
    auto controller = IPtr<CustomPanePluginEditController>::adopt(new CustomPanePluginEditController(effect));
    return skin_->createWindow(name, static_cast<IPlugController*>(controller.get()));
}

// ---- where an effect sits -------------------------------------------------------------------------

bool QB_ZRPX::findChannelEffect(int channel, ChannelEffect& effect)
{
    effect = {};
    int32_t pre = 0;
    int32_t post = 0;
    const bool preRead = readPatch(memApi_, mem::ChFxInsPrePatch, channel, pre);
    const bool postRead = readPatch(memApi_, mem::ChFxInsPostPatch, channel, post);
    if (!preRead)
        pre = 0;
    if (!postRead)
        post = 0;
    if (pre == 0 && post == 0) {
        if (!readPatch(memApi_, mem::ChGtrFxInsPrePatch, channel, pre))
            pre = 0;
        if (!readPatch(memApi_, mem::ChGtrFxInsPostPatch, channel, post))
            post = 0;
        if (pre == 0 && post == 0)
            return true;
        int32_t type = -1;
        if (!memApi_ || memApi_->getValue(mem::GtrFxType, 0, &type, 0) < 0 || type < 0
            || type >= kAmpTypeCount)
            return false;
        effect.model = type + 1;
    } else {
        effect.model = 0;
    }
    if (pre != 0 && post != 0)
        return false;
    effect.position = pre != 0 ? kInsertPre : kInsertPost;
    effect.value = pre != 0 ? pre : post;
    return true;
}

bool QB_ZRPX::findChannelWithEffectValue(int32_t value, int count, int effectRow, int& channel)
{
    if (effectRow < 0 || effectRow >= kEffectRowCount)
        return false;
    const EffectRow& r = kEffectRows[size_t(effectRow)];
    for (int c = 0; c < count; ++c) {
        int32_t pre = 0;
        int32_t post = 0;
        if (!readPatch(memApi_, r.prePatch, c, pre) || !readPatch(memApi_, r.postPatch, c, post))
            continue;
        if ((pre == value && post == 0) || (pre == 0 && post == value)) {
            channel = c;
            return true;
        }
    }
    return false;
}

// ---- changing it ------------------------------------------------------------------------------------

bool QB_ZRPX::assignChannelEffect(int channel, int position, int effectRow, int32_t& value)
{
    if (!memApi_ || effectRow < 0 || effectRow >= kEffectRowCount)
        return false;
    const EffectRow& r = kEffectRows[size_t(effectRow)];
    if (position == kInsertNone)
        return memApi_->removeEffect(r.kind, uint16(channel)) >= 0;
    if (position != kInsertPost && position != kInsertPre)
        return false;
    const HRESULT room = memApi_->checkEffectResource(uint16(r.kind), uint16(channel));
    bool done = false;
    if (room >= 0 && room != kNoDspRoom) {
        memApi_->removeEffect(r.kind == 0 ? 1 : 0, uint16(channel));
        const uint8_t point = position == kInsertPre ? 0 : 1;
        int32_t patch = 0;
        done = memApi_->insertEffect(r.kind, uint16(channel), point) >= 0
            && readPatch(memApi_, position == kInsertPre ? r.prePatch : r.postPatch, channel, patch);
        if (done)
            value = patch;
    }
    if (r.ampType >= 0)
        writeMemoryIfChanged(0, mem::GtrFxType, r.ampType);
    return done;
}

void QB_ZRPX::changeInsertMode(IHostValue* value, int row, int32 position)
{
    const int channel = kHostChannelTable[size_t(row)].channels[0];
    ChannelEffect effect;
    if (!findChannelEffect(channel, effect) || effect.position == position)
        return;
    int model = effect.model;
    if (model < 0) {
        // An empty channel takes the effect its pane shows: what the user chose in
        // "effectType" while there was none (a pair takes the channel strip only).
        IHostValue* type = findValueById(rowContainer(row), kValueEffectType);
        model = type && !isPairRow(row) ? std::clamp(type->getValue(), 0, kEffectRowCount - 1) : 0;
        setContainerValue(rowContainer(row), kValueEffectType, model, false);
    } else if (position == kInsertNone) {
        closeWindow(kChannelWindowFirst + row);
    }
    int32_t patch = 0;
    if (!assignChannelEffect(channel, position, model, patch) && value)
        value->reset(0);
}

void QB_ZRPX::changeEffectType(int row, int32 model)
{
    const int channel = kHostChannelTable[size_t(row)].channels[0];
    const int32_t kind = model >= 1 && model <= 4 ? 1 : 0;
    ChannelEffect effect;
    if (!findChannelEffect(channel, effect))
        return;
    const HRESULT room = memApi_ ? memApi_->checkEffectResource(uint16(kind), uint16(channel)) : E_FAIL;
    if (room == kNoDspRoom || room == E_FAIL || model == effect.model) {
        setContainerValue(rowContainer(row), kValueEffectType, effect.model < 0 ? 0 : effect.model, false);
        return;
    }
    if (effect.model < 0 || effect.position == kInsertNone)
        return;
    int32_t patch = 0;
    assignChannelEffect(channel, effect.position, model, patch);
    if (windows_[size_t(kChannelWindowFirst + row)]) {
        raise(channelWindowReopen_[size_t(row)]);
        closeWindow(kChannelWindowFirst + row);
    }
}

// ---- following the device ---------------------------------------------------------------------------

bool QB_ZRPX::selectReverbEffect(int32_t type)
{
    if (type < 0 || type >= kReverbTypeCount)
        return false;
    for (int slot = kReverbSlotFirst; slot < kReverbSlotFirst + kReverbTypeCount; ++slot) {
        if (!slots_[size_t(slot)])
            continue;
        if (slot == kReverbSlotFirst + type)
            attachHostedEffect(slot, 0, memApi_, kRowReverb);
        else
            detachHostedEffect(slot);
    }
    return slots_[size_t(kReverbSlotFirst + type)] != nullptr;
}

int QB_ZRPX::currentAmpUnit() const
{
    for (int slot = kAmpSlotFirst; slot < kAmpSlotFirst + kAmpTypeCount; ++slot)
        if (slots_[size_t(slot)] && slots_[size_t(slot)]->hostRow.load() != kRowFree)
            return slots_[size_t(slot)]->hostRow.load();
    return -1;
}

bool QB_ZRPX::selectAmpEffect(int row, int32_t type)
{
    for (int slot = kAmpSlotFirst; slot < kAmpSlotFirst + kAmpTypeCount; ++slot)
        if (slots_[size_t(slot)] && slots_[size_t(slot)]->hostRow.load() != kRowFree)
            detachHostedEffect(slot);
    int channel = -1;
    if (!findChannelWithEffectValue(1, kDeviceChannelCount, 1, channel))
        return false;
    if (type >= 0 && type < kAmpTypeCount) {
        CustomPaneVstPlugin* effect = slots_[size_t(kAmpSlotFirst + type)];
        if (effect && effect->hostRow.load() == kRowFree)
            attachHostedEffect(kAmpSlotFirst + type, 0, memApi_, row);
    }
    return true;
}

bool QB_ZRPX::followEffectPatch(
    uint16_t parameter, uint16_t unit, int32_t value, int row, bool pair, int& position)
{
    int first = 0;
    int last = 0;
    uint16_t other = 0;
    switch (parameter) {
    case mem::ChFxInsPrePatch:
    case mem::ChFxInsPostPatch:
        first = pair ? kStereoStripSlotFirst : kMonoStripSlotFirst;
        last = pair ? kAmpSlotFirst - 1 : kStereoStripSlotFirst - 1;
        other = parameter == mem::ChFxInsPrePatch ? mem::ChFxInsPostPatch : mem::ChFxInsPrePatch;
        break;
    case mem::ChGtrFxInsPrePatch:
    case mem::ChGtrFxInsPostPatch: {
        int32_t type = 0;
        if (memApi_ && memApi_->getValue(mem::GtrFxType, 0, &type, 0) >= 0 && type >= 0
            && type < kAmpTypeCount) {
            first = last = kAmpSlotFirst + type;
        } else {
            first = kAmpSlotFirst;
            last = kHostedEffectCount - 1;
        }
        other = parameter == mem::ChGtrFxInsPrePatch ? mem::ChGtrFxInsPostPatch : mem::ChGtrFxInsPrePatch;
        break;
    }
    default:
        return false;
    }
    int32_t otherValue = 0;
    if (!memApi_ || memApi_->getValue(other, unit, &otherValue, 0) < 0)
        return false;
    const bool isPre = parameter == mem::ChFxInsPrePatch || parameter == mem::ChGtrFxInsPrePatch;
    if (value != 0) {
        if (otherValue != 0 || value < 0)
            return false;
        position = isPre ? kInsertPre : kInsertPost;
        int slot = -1;
        for (int s = first; s <= last && slot < 0; ++s)
            if (slots_[size_t(s)] && slots_[size_t(s)]->hostRow.load() == row)
                slot = s;
        for (int s = first; s <= last && slot < 0; ++s)
            if (slots_[size_t(s)] && slots_[size_t(s)]->hostRow.load() == kRowFree)
                slot = s;
        if (slot >= 0 && flag(deviceOpen_) && row >= 0 && row < kHostRowCount)
            attachHostedEffect(slot, value - 1, memApi_, row);
        return true;
    }
    if (otherValue != 0) {
        position = isPre ? kInsertPost : kInsertPre;
        return true;
    }
    position = kInsertNone;
    for (int s = first; s <= last; ++s)
        if (slots_[size_t(s)] && slots_[size_t(s)]->hostRow.load() == row) {
            detachHostedEffect(s);
            break;
        }
    return true;
}

} // namespace qb::extension
