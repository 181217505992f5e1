#pragma once
// The channel strip's parameter storage: its 22 parameters in one program, its meters, the
// map onto the device's channel-strip memory, the device operations only the channel strip
// makes, and the morph-data manager it owns.
//
// The device-linked storage of the framework is not its base yet: until it is, this class
// keeps the attached memory server itself (one counted reference) and its unit, under the
// framework's names (attachDevice, getDevice, getUnit, the device flag, the observer
// registration), so that moving onto that base changes no caller.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "chstrip/ChStripDevice.h"
#include "chstrip/PZBX_Manager.h"
#include "framework/OParameterStorageBase.h"

namespace qb::chstrip {

// Used on the host's main thread; the memory server serialises its own calls and calls
// observers on its threads. No lock of its own.
class OChannel_StripStorage : public OParameterStorageBase, public PZBX_Owner {
public:
    // mono: the mono build. morphRoot: the PZBX folder to scan at once (empty = the
    // machine's, under the common documents folder).
    explicit OChannel_StripStorage(bool mono, std::string morphRoot = {});
    ~OChannel_StripStorage() override;

    bool isMono() const { return mono_; }
    // 1 stereo, 0 mono: the effect type reported to the host extension.
    int32_t getEffectTypeId() const { return mono_ ? 0 : 1; }

    // ---- the device link (the framework's, until it is the base) ----
    // Holds one reference to device (null detaches) and the unit of its effect memory.
    void attachDevice(IQBMemAPI* device, uint16_t unit);
    IQBMemAPI* getDevice() const { return device_; }
    uint16_t getUnit() const { return unit_; }
    void setDeviceFlag(bool flag) { deviceFlag_ = flag; }
    bool getDeviceFlag() const { return deviceFlag_; }

    // The host's memory server: FxStereoLinkOnf on channel 0 first (1 stereo, 0 mono, sent),
    // then attached at unit 0. Null does nothing.
    void registerWith(IQBMemAPI* server);
    // copyProgram of ChStripDevice.h.
    bool copyProgram(
        IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial);
    // Every mapped kind, then MorphSystemName, on unit (removal in the reverse order).
    void registerMemObserversOnDevice(IQBMemAPI* device, uint16_t unit, IMemObserver* observer);
    void unregisterMemObserversOnDevice(IQBMemAPI* device, uint16_t unit, IMemObserver* observer);

    // The device's number for a raw value of parameter, and for its current plain value
    // (truncated); raw without a device.
    double deviceValueNumber(int32_t parameter, int32_t raw) const;
    double currentDeviceValueNumber(int32_t parameter) const;
    int32_t meterToDeviceMeter(int32_t meter) const
    {
        return chstrip::meterToDeviceMeter(meter, unit_, mono_);
    }
    const ChStripAddressEntry* addressMap() const { return chStripAddressMap(); }
    const ParameterDescriptor* getMeterDescriptors() const { return meterDescriptors(mono_); }
    int32_t getMeterCount() const { return meterCount(mono_); }

    bool isMorphEdited() const { return chstrip::isMorphEdited(device_, unit_); }

    // PZBX_Owner: through the attached device and unit.
    int32_t sendMorphBlock(const char* name, const uint8_t* block, int64_t size) override;
    void readMorphName(MorphName& name) override;
    void readMorphId(std::array<uint8_t, 4>& id) override;

    PZBX_Manager* getMorphDataManager() const { return manager_.get(); }

private:
    const bool mono_;
    IQBMemAPI* device_ = nullptr;
    uint16_t unit_ = 0;
    bool deviceFlag_ = false;
    std::unique_ptr<PZBX_Manager> manager_;
};

} // namespace qb::chstrip
