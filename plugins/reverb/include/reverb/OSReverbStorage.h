#pragma once
// The reverb's parameter storage: its local value texts, the unit texts of the editor's
// value boxes, the device writes of attaching and moving the effect, and the editor's view
// settings.

#include <cstdint>

#include <array>

#include "framework/OJ7QParameterStorage.h"
#include "reverb/ReverbType.h"

namespace qb::reverb {

// On the framework's device-linked storage (address map, observers, device texts and
// writes); the reverb adds the reverb type written on attach, the unit suffixes and the copy
// of the effect's device block. Threads as OJ7QParameterStorage.
class OSReverbStorage : public OJ7QParameterStorage {
public:
    // Sets the reverb's address map and reads it back from the device (none yet).
    explicit OSReverbStorage(ReverbType type);

    // With a device: the device's text of the truncated plain value at the parameter's
    // address and the unit ("INF" for the infinity sign), or "%d" when the device has none.
    // Without: the local texts, Reverb Time in seconds of this build's type at the current
    // Room Size.
    void plainToText(int32_t i, float plain, char* buffer, int32_t length) const override;
    // plainToText, then with a device the parameter's unit ("s", "ms", "Hz", "%"); the
    // local texts carry theirs already. At most length characters, always terminated.
    void getUnitText(int32_t i, float plain, char* buffer, int32_t length) const;

    // Writes this build's reverb type to address 50 of unit 0 (sent to the device), then the
    // framework's attach: the device must run the build's program before it gets the
    // program's parameters. Null detaches and writes nothing.
    void attachHostDevice(IQBMemAPI* device) override;
    // The framework's attach without the device flag: null (or the host device) goes back to
    // the host device at unit 0.
    using OJ7QParameterStorage::attachDevice;
    void attachDevice(IQBMemAPI* device, uint16_t unit) { attachDevice(device, unit, false); }

    // Copies the reverb's device block (type, Bypass, 51..61) from source's unit to
    // target's, sending each write: from source's initial image when useInitial is set and
    // source is open, else its current values. Nothing when source and target are the
    // same object or either is null; an address source cannot read is skipped.
    void copyDeviceBlock(IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit,
        bool useInitial) const;

    // The effect type number reported to the device and the host extension.
    int32_t getEffectTypeId() override { return 2; }
    ReverbType getType() const { return type_; }
    // Program record i, null outside the program list.
    ProgramRecord* getProgramRecord(int32_t i);

    // Editor view settings, not saved with the plug-in state.
    int32_t getZoomStep() const { return zoomStep_; } // 0..8
    void setZoomStep(int32_t step) { zoomStep_ = step; }
    bool getAutoZoom() const { return autoZoom_; }
    void setAutoZoom(bool on) { autoZoom_ = on; }
    bool isParameterBoxOpen() const { return parameterBoxOpen_; }
    void setParameterBoxOpen(bool open) { parameterBoxOpen_ = open; }

private:
    ReverbType type_;
    std::array<AddressMapEntry, 13> map_ {}; // with the end entry
    int32_t zoomStep_ = 4;
    bool autoZoom_ = false;
    bool parameterBoxOpen_ = true;
};

} // namespace qb::reverb
