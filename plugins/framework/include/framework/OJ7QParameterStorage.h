#pragma once
// The parameter storage linked to the device's parameter memory: every effect's storage
// derives from it. Parameters with a device address (below 163) are read from the device
// when a device is attached, written to it only when they differ, and handed to the effect's
// core as they arrive; their texts come from the device. Addresses of 163 and above name
// parameters that exist only in the plug-in.

#include <cstdint>
#include <vector>

#include "framework/OParameterStorageBase.h"
#include "memapi/IQBMemAPI.h"

class OPluginCore;

// One entry of the address map: parameter index <-> device address (low 16 bits used;
// 0xFFFF none). A static map table ends with an entry whose index is kAddressMapEnd.
struct AddressMapEntry {
    int32_t index;
    int32_t address;
};
inline constexpr int32_t kAddressMapEnd = -2;

// One entry of the keyed pointer table of derived storages; a table ends with a key of 0 or
// a null pointer.
struct KeyedPointer {
    int32_t key;
    void* pointer;
};

// Threads: attaching devices, observer lists and the address map belong to the main
// thread. The device calls are protected by the server's lock; the observers registered here
// are called by the server on its receive thread, or synchronously inside writeToDevice. The
// parameter values themselves follow OParameterStorageBase's rules.
class OJ7QParameterStorage : public OParameterStorageBase {
public:
    // Device addresses below this are the device's parameters.
    static constexpr uint16_t kDeviceAddressCount = 163;
    // The plug-in-only parameter that falls back to "On"/"Off" texts.
    static constexpr uint16_t kPluginOnOffAddress = 164;
    static constexpr uint16_t kNoAddress = 0xFFFF;
    static constexpr int32_t kNoIndex = -2;

    OJ7QParameterStorage() = default;
    // Unregisters the observers still registered on the device and releases the storage's
    // references (observers, devices). A derived storage that registers more than the mapped
    // addresses (its own registerMemObserversOnDevice) calls disconnectObservers() in its own
    // destructor.
    ~OJ7QParameterStorage() override;

    // The effect type number (channel strip 1, amp models 5 to 8).
    virtual int32_t getEffectTypeId() = 0;
    virtual int32_t getHardwareLinked() const;
    virtual int32_t setHardwareLinked(int32_t linked); // 0
    // No references added for the caller.
    virtual IQBMemAPI* getDevice() const;
    virtual IQBMemAPI* getHostDevice() const;
    virtual uint16_t getUnit() const;
    virtual bool getDeviceFlag() const;
    // Null or the host device: the host device at unit 0. The same device and unit: nothing.
    // Otherwise moves the observers to the new device and reads every mapped value back.
    virtual void attachDevice(IQBMemAPI* device, uint16_t unit, bool flag);
    // The device the host extension's service gave; becomes the device in use when no other
    // device is attached.
    virtual void attachHostDevice(IQBMemAPI* device);
    virtual void setDeviceFlag(bool flag);
    // Hook for derived storages when the effect moves to another device or unit.
    virtual void onDeviceChanged(
        IQBMemAPI* oldDevice, uint16_t oldUnit, IQBMemAPI* newDevice, uint16_t newUnit, bool flag);
    // The storage holds one reference per list entry; null is ignored. Every change
    // re-registers all observers of its kind on the device.
    virtual void addMemObserver(IMemObserver* observer);
    virtual void removeMemObserver(IMemObserver* observer);
    virtual void addMeterObserver(IMeterObserver* observer);
    virtual void removeMeterObserver(IMeterObserver* observer);
    // Not owned. A core given here receives every mapped value at once.
    virtual void setCore(OPluginCore* core);
    virtual void setAddressMap(const AddressMapEntry* entries);
    virtual void setPointerTable(const KeyedPointer* entries);
    virtual void readAllFromDevice();
    // Reads value, range and default of one mapped address; always false.
    virtual bool readFromDevice(uint16_t address);
    virtual void connectObservers();
    virtual void disconnectObservers();
    virtual void registerMemObservers();
    virtual void unregisterMemObservers();
    // addObserver / removeObserver for every mapped address below 163, in map order.
    virtual void registerMemObserversOnDevice(IQBMemAPI* device, uint16_t unit, IMemObserver* observer);
    virtual void unregisterMemObserversOnDevice(IQBMemAPI* device, uint16_t unit, IMemObserver* observer);
    virtual void registerMeterObservers();
    virtual void unregisterMeterObservers();
    // Hook after the device changed; answers the device.
    virtual IQBMemAPI* deviceAttached();
    virtual bool isLinked() const;
    virtual int32_t addressToIndex(uint16_t address) const; // kNoIndex
    virtual uint16_t indexToAddress(int32_t index) const; // kNoAddress
    virtual void* findPointer(int32_t key) const;
    // The number a device text stands for ("2.5k" is 2500); raw when there is none.
    virtual double deviceValueToNumber(int32_t index, int32_t raw) const;
    virtual double currentDeviceNumber(int32_t index) const;
    // Replaces the meters: count records from the descriptors (formatters from their sets).
    virtual void setMeterParameters(const ParameterDescriptor* descriptors, int32_t count);
    virtual std::vector<ParameterRecord>& getMeterList();
    virtual void getMeterText(int32_t i, float normalized, char* buffer, int32_t length) const;
    virtual void meterValueToText(int32_t i, float plain, char* buffer, int32_t length) const;
    virtual float meterToPlain(int32_t i, float v) const;
    virtual float meterToNormalized(int32_t i, float v) const;
    // Position of meter i in the device's meter array; kNoAddress here.
    virtual uint16_t meterToDeviceMeter(int32_t i) const;
    // Writes only when the device holds another value.
    virtual void writeToDevice(uint16_t address, int32_t value);
    virtual int32_t readDeviceValue(uint16_t address) const; // 0 without a device
    virtual int32_t readDeviceDefault(uint16_t address) const; // 0 without a device
    virtual std::vector<AddressMapEntry>& getAddressMap();
    // 16-bit device text -> display text of at most length - 1 characters (always
    // terminated): U+221E becomes "INF", every other unit its low 8 bits.
    virtual void wideToDisplayText(const char16_t* text, char* buffer, int32_t length) const;
    virtual void startMeters();

    // With a device: the device's text of the value ("On"/"Off" for address 164, else "%d"
    // when it has none); without, the base text.
    void plainToText(int32_t i, float plain, char* buffer, int32_t length) const override;
    // With a device: the device parses the text; otherwise, or when it cannot, the base.
    bool textToPlain(int32_t i, const char* text, float& plain) const override;

    OPluginCore* getCore() const { return core_; }

private:
    int32_t hardwareLinked_ = 0;
    IQBMemAPI* device_ = nullptr;
    IQBMemAPI* hostDevice_ = nullptr;
    std::vector<IMemObserver*> memObservers_;
    std::vector<IMeterObserver*> meterObservers_;
    OPluginCore* core_ = nullptr;
    uint16_t unit_ = 0;
    bool deviceFlag_ = false;
    std::vector<ParameterRecord> meters_;
    std::vector<AddressMapEntry> addressMap_;
    std::vector<KeyedPointer> pointerTable_;
    // Where the memory observers are registered (null: nowhere), so that they are always
    // removed from the device and unit they were added on, exactly once.
    IQBMemAPI* memRegisteredOn_ = nullptr;
    uint16_t memRegisteredUnit_ = 0;
    IQBMemAPI* meterRegisteredOn_ = nullptr;
};
