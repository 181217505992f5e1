#pragma once
// The channel strip's parameter storage: the framework's device-linked storage holding the
// strip's 22 parameters in one program, its meters and its map onto the device's
// channel-strip memory, plus the device operations only the channel strip makes (stereo
// link, the copy of a whole strip between two memory servers, the morph name, identifier and
// block, the device's number for a value) and the morph-data manager it owns.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "chstrip/ChStripDevice.h"
#include "chstrip/PZBX_Manager.h"
#include "framework/OJ7QParameterStorage.h"

namespace qb::chstrip {

// Used on the host's main thread; the memory server serialises its own calls and calls
// observers on its threads. No lock of its own.
class OChannel_StripStorage : public OJ7QParameterStorage, public PZBX_Owner {
public:
    // mono: the mono build. morphRoot: the PZBX folder to scan at once (empty = the
    // machine's, under the common documents folder).
    explicit OChannel_StripStorage(bool mono, std::string morphRoot = {});
    ~OChannel_StripStorage() override;

    bool isMono() const { return mono_; }
    // 1 stereo, 0 mono: the effect type reported to the device and the host extension.
    int32_t getEffectTypeId() override { return mono_ ? 0 : 1; }

    // The host's memory server: FxStereoLinkOnf on channel 0 first (1 stereo, 0 mono, sent),
    // then the framework's attachHostDevice. Null only detaches.
    void attachHostDevice(IQBMemAPI* server) override;
    void registerWith(IQBMemAPI* server) { attachHostDevice(server); }
    // When the effect moves to another memory server or unit, the strip's memory goes with
    // it (copyProgram of ChStripDevice.h, flag as use-initial).
    void onDeviceChanged(
        IQBMemAPI* oldDevice, uint16_t oldUnit, IQBMemAPI* newDevice, uint16_t newUnit, bool flag) override;
    bool copyProgram(
        IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial);
    // The framework's registration on every mapped kind, then MorphSystemName on unit (removal
    // in the reverse order).
    void registerMemObserversOnDevice(IQBMemAPI* device, uint16_t unit, IMemObserver* observer) override;
    void unregisterMemObserversOnDevice(IQBMemAPI* device, uint16_t unit, IMemObserver* observer) override;

    // Typed texts: the memory server's notation with a device, the strip's own without one.
    bool textToPlain(int32_t index, const char* text, float& plain) const override;
    // The device's number for a raw value of parameter, and for its current plain value
    // (truncated); without a device the number the step stands for (stepNumber).
    double deviceValueNumber(int32_t parameter, int32_t raw) const;
    double currentDeviceValueNumber(int32_t parameter) const;
    double deviceValueToNumber(int32_t index, int32_t raw) const override
    {
        return deviceValueNumber(index, raw);
    }
    double currentDeviceNumber(int32_t index) const override { return currentDeviceValueNumber(index); }
    // Position of meter in the device's meter array; kNoAddress for unit 4 and above.
    uint16_t meterToDeviceMeter(int32_t meter) const override
    {
        const int32_t position = chstrip::meterToDeviceMeter(meter, getUnit(), mono_);
        return position < 0 ? kNoAddress : uint16_t(position);
    }
    const ChStripAddressEntry* addressMap() const { return chStripAddressMap(); }
    const ParameterDescriptor* getMeterDescriptors() const { return meterDescriptors(mono_); }
    int32_t getMeterCount() const { return meterCount(mono_); }

    bool isMorphEdited() const { return chstrip::isMorphEdited(getDevice(), getUnit()); }

    // PZBX_Owner: through the attached device and unit.
    int32_t sendMorphBlock(const char* name, const uint8_t* block, int64_t size) override;
    void readMorphName(MorphName& name) override;
    void readMorphId(std::array<uint8_t, 4>& id) override;
    // The block of a state whose compressor and EQ values the caller writes next: the server
    // keeps the unit's values rather than setting them from the new slots.
    int32_t sendStateMorphBlock(const char* name, const uint8_t* block, int64_t size);

    PZBX_Manager* getMorphDataManager() const { return manager_.get(); }

private:
    const bool mono_;
    std::unique_ptr<PZBX_Manager> manager_;
};

} // namespace qb::chstrip
