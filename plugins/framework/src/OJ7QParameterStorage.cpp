/*
 * Mirrors the parameters of a device in the plug-in's own storage and moves the observers along
 * when the device changes. attachDevice and attachHostDevice take references, reconnect the
 * observers and read value, range and default through the address map, which translates between
 * device addresses and parameter indices. The device and unit used for registration are
 * remembered, so removal reaches the same place after device_ has changed. Registration and
 * removal both walk the address map, so it has to stay the same between them. Text conversions ask
 * the device first and fall back on the base class or on local formatting.
 */
#include "framework/OJ7QParameterStorage.h"

#include <algorithm>
#include <cstring>

#include "CNumber.h"
#include "framework/OPluginCore.h"
#include "framework/TaskMemory.h"

namespace {

constexpr char16_t kInfinitySign = 0x221E;
constexpr int32_t kWorkBuffer = 256;
// The device parses at most this many characters of a typed text.
constexpr int32_t kTypedTextUnits = 255;

// Device numbers travel as signed 32-bit integers but are stored as unsigned quantities, so -1
// turns into 4294967295 before it becomes a float.
uint32_t asUnsigned(int32_t v)
{
    return static_cast<uint32_t>(v);
}

void addRefObserver(IUnknown* observer)
{
    observer->AddRef();
}

// Removes every occurrence; releases the reference each occurrence held.
template <class Observer> void removeAll(std::vector<Observer*>& list, Observer* observer)
{
    // std::remove leaves unspecified pointers in the tail, so just the tail's length is used and
    // the releases go through the parameter. They come after the erase, when the list no longer
    // holds a pointer whose last reference may be dropped.
    const auto removed = std::remove(list.begin(), list.end(), observer);
    const auto count = std::distance(removed, list.end());
    list.erase(removed, list.end());
    for (auto i = count; i > 0; --i)
        observer->Release();
}

// The model service of a device, with one reference, or null.
IModelService* modelServiceOf(IQBMemAPI* device)
{
    void* service = nullptr;
    if (device == nullptr || device->QueryInterface(IID_IModelService, &service) != S_OK)
        return nullptr;
    return static_cast<IModelService*>(service);
}

// length counts characters without the terminator, so the buffer needs length + 1 bytes;
// setMeterParameters therefore passes the array size minus one.
void copyDisplayText(const char* text, char* buffer, int32_t length)
{
    if (buffer == nullptr || length < 1)
        return;
    const size_t n = strnlen(text, size_t(length));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

} // namespace

OJ7QParameterStorage::~OJ7QParameterStorage()
{
    // Has to come first: removal walks the observer lists and uses the remembered device pointers,
    // which hold no reference of their own and depend on those released below.
    disconnectObservers();
    for (IMemObserver* observer : memObservers_)
        observer->Release();
    for (IMeterObserver* observer : meterObservers_)
        observer->Release();
    if (hostDevice_ != nullptr)
        hostDevice_->Release();
    if (device_ != nullptr)
        device_->Release();
}

int32_t OJ7QParameterStorage::getHardwareLinked() const
{
    return hardwareLinked_;
}

int32_t OJ7QParameterStorage::setHardwareLinked(int32_t linked)
{
    hardwareLinked_ = linked;
    return 0;
}

IQBMemAPI* OJ7QParameterStorage::getDevice() const
{
    return device_;
}

IQBMemAPI* OJ7QParameterStorage::getHostDevice() const
{
    return hostDevice_;
}

uint16_t OJ7QParameterStorage::getUnit() const
{
    return unit_;
}

bool OJ7QParameterStorage::getDeviceFlag() const
{
    return deviceFlag_;
}

void OJ7QParameterStorage::attachDevice(IQBMemAPI* device, uint16_t unit, bool flag)
{
    IQBMemAPI* const old = device_;
    const uint16_t oldUnit = unit_;
    // Null means going back to the host device. That device is used as unit 0, so the caller's
    // unit is dropped both for null and when the host is named directly.
    if (device == nullptr || device == hostDevice_) {
        device = hostDevice_;
        unit = 0;
    }
    if (device == old && unit == oldUnit)
        return;
    // The observers leave the old device while its reference is still held. That reference is
    // given up at the very end, after onDeviceChanged has received the old pointer.
    disconnectObservers();
    // The new device is held before anything can call back into it.
    if (device != nullptr)
        device->AddRef();
    device_ = device;
    unit_ = unit;
    // A nonzero hardwareLinked_ suppresses this notification but not the switch itself. The flag
    // is merely passed on here and is not stored in deviceFlag_.
    if (hardwareLinked_ == 0)
        onDeviceChanged(old, oldUnit, device, unit, flag);
    // At this point device_ and unit_ are already the new ones, but no observer is registered and
    // no value has been read yet.
    deviceAttached();
    connectObservers();
    if (old != nullptr)
        old->Release();
}

void OJ7QParameterStorage::attachHostDevice(IQBMemAPI* device)
{
    if (device == hostDevice_)
        return;
    IQBMemAPI* const old = hostDevice_;
    if (device != nullptr)
        device->AddRef();
    // With no device, or with the old host in use, the current device follows the host.
    // hostDevice_ is set first because attachDevice compares against it; a null host then leads to
    // no device at all. A separately attached device stays in place.
    if (device_ == nullptr || device_ == old) {
        hostDevice_ = device;
        attachDevice(device, 0, false);
    } else {
        hostDevice_ = device;
        if (hardwareLinked_ == 0)
            onDeviceChanged(device, 0, device_, unit_, false);
        deviceAttached();
    }
    // This drops the reference held for hostDevice_. A device serving as host and as current
    // device carries two, and attachDevice releases the other one.
    if (old != nullptr)
        old->Release();
}

void OJ7QParameterStorage::setDeviceFlag(bool flag)
{
    deviceFlag_ = flag;
}

void OJ7QParameterStorage::onDeviceChanged(IQBMemAPI*, uint16_t, IQBMemAPI*, uint16_t, bool) { }

void OJ7QParameterStorage::addMemObserver(IMemObserver* observer)
{
    if (observer == nullptr)
        return;
    // registerMemObservers does nothing while a registration is remembered, so without this step
    // the newcomer would never reach the device. An observer added twice is stored twice, with a
    // reference for each entry.
    unregisterMemObservers();
    memObservers_.push_back(observer);
    addRefObserver(observer);
    registerMemObservers();
}

void OJ7QParameterStorage::removeMemObserver(IMemObserver* observer)
{
    if (observer == nullptr)
        return;
    // The observer must still be in the list here, because removal from the device walks that
    // list. Erasing it first would leave the device calling an observer whose reference was
    // dropped.
    unregisterMemObservers();
    removeAll(memObservers_, observer);
    registerMemObservers();
}

void OJ7QParameterStorage::addMeterObserver(IMeterObserver* observer)
{
    if (observer == nullptr)
        return;
    unregisterMeterObservers();
    meterObservers_.push_back(observer);
    addRefObserver(observer);
    registerMeterObservers();
}

void OJ7QParameterStorage::removeMeterObserver(IMeterObserver* observer)
{
    if (observer == nullptr)
        return;
    // As with the memory observers, the service has to forget the observer before its entry and
    // reference go.
    unregisterMeterObservers();
    removeAll(meterObservers_, observer);
    registerMeterObservers();
}

void OJ7QParameterStorage::setCore(OPluginCore* core)
{
    // Only the pointer is stored, so the core has to outlive its use here or be replaced with
    // null. A new core is told the mapped values at once, through readFromDevice.
    core_ = core;
    if (core != nullptr)
        readAllFromDevice();
}

// Copies entries up to the one whose index is kAddressMapEnd, so the table must end with it.
// Replace the map while no memory observers are registered, since their removal visits the
// addresses of the current map.
void OJ7QParameterStorage::setAddressMap(const AddressMapEntry* entries)
{
    addressMap_.clear();
    if (entries == nullptr)
        return;
    for (const AddressMapEntry* e = entries; e->index != kAddressMapEnd; ++e)
        addressMap_.push_back(*e);
}

void OJ7QParameterStorage::setPointerTable(const KeyedPointer* entries)
{
    pointerTable_.clear();
    if (entries == nullptr)
        return;
    // Either a zero key or a null pointer ends the table, so an entry with a null pointer also
    // hides the ones behind it.
    for (const KeyedPointer* e = entries; e->key != 0 && e->pointer != nullptr; ++e)
        pointerTable_.push_back(*e);
}

void OJ7QParameterStorage::readAllFromDevice()
{
    for (const AddressMapEntry& e : addressMap_)
        readFromDevice(uint16_t(e.address));
}

bool OJ7QParameterStorage::readFromDevice(uint16_t address)
{
    const int32_t i = addressToIndex(address);
    if (device_ == nullptr || address >= kDeviceAddressCount || i < 0 || i >= getParameterCount())
        return false;
    int32_t value = 0, min = 0, max = 0, isSigned = 0, defaultValue = 0;
    device_->getValue(address, unit_, &value, 0);
    device_->getRange(address, &min, &max, &isSigned);
    device_->getDefaultValue(address, &defaultValue, &isSigned, unit_);
    setMin(i, float(asUnsigned(min)));
    setMax(i, float(asUnsigned(max)));
    // A continuous parameter divides its range into span steps, others into one slot per value: a
    // range of 0 to 3 gives 1/3 for the former and 1/4 for the latter.
    const uint32_t span = asUnsigned(max) - asUnsigned(min);
    if (getKind(i) == kParameterContinuous)
        setStepSize(i, 1.0f / float(span));
    else
        setStepSize(i, 1.0f / (float(span) + 1.0f));
    setDefaultPlain(i, float(asUnsigned(defaultValue)));
    setPlain(i, float(asUnsigned(value)));
    // The storage already holds the new value when the core hears of it, so a core that reads back
    // sees the same number.
    if (core_ != nullptr)
        core_->onParameter(i, float(asUnsigned(value)));
    return false;
}

void OJ7QParameterStorage::connectObservers()
{
    registerMemObservers();
    registerMeterObservers();
    // Reading follows registration, because a change made between a read and a later registration
    // would go unnoticed.
    readAllFromDevice();
}

void OJ7QParameterStorage::disconnectObservers()
{
    unregisterMeterObservers();
    unregisterMemObservers();
}

void OJ7QParameterStorage::registerMemObservers()
{
    if (device_ == nullptr || memRegisteredOn_ != nullptr)
        return;
    for (IMemObserver* observer : memObservers_)
        registerMemObserversOnDevice(device_, unit_, observer);
    // Remembers where the observers went, since device_ and unit_ may differ by the time they are
    // removed.
    memRegisteredOn_ = device_;
    memRegisteredUnit_ = unit_;
}

void OJ7QParameterStorage::unregisterMemObservers()
{
    if (memRegisteredOn_ == nullptr)
        return;
    for (IMemObserver* observer : memObservers_)
        unregisterMemObserversOnDevice(memRegisteredOn_, memRegisteredUnit_, observer);
    memRegisteredOn_ = nullptr;
}

void OJ7QParameterStorage::registerMemObserversOnDevice(
    IQBMemAPI* device, uint16_t unit, IMemObserver* observer)
{
    if (device == nullptr || observer == nullptr)
        return;
    // Addresses from kDeviceAddressCount upwards are not offered to the device.
    // unregisterMemObserversOnDevice applies the same test, so additions and removals match.
    for (const AddressMapEntry& e : addressMap_)
        if (uint16_t(e.address) < kDeviceAddressCount)
            device->addObserver(uint16_t(e.address), unit, observer);
}

void OJ7QParameterStorage::unregisterMemObserversOnDevice(
    IQBMemAPI* device, uint16_t unit, IMemObserver* observer)
{
    if (device == nullptr || observer == nullptr)
        return;
    for (const AddressMapEntry& e : addressMap_)
        if (uint16_t(e.address) < kDeviceAddressCount)
            device->removeObserver(uint16_t(e.address), unit, observer);
}

void OJ7QParameterStorage::registerMeterObservers()
{
    if (meterRegisteredOn_ != nullptr)
        return;
    // A device without a model service leaves meterRegisteredOn_ null, so a later call tries
    // again.
    IModelService* service = modelServiceOf(device_);
    if (service == nullptr)
        return;
    for (IMeterObserver* observer : meterObservers_)
        service->addMeterObserver(observer);
    service->Release();
    meterRegisteredOn_ = device_;
}

void OJ7QParameterStorage::unregisterMeterObservers()
{
    if (meterRegisteredOn_ == nullptr)
        return;
    IModelService* service = modelServiceOf(meterRegisteredOn_);
    // Cleared before the service is checked, so the observers count as unregistered even when the
    // device no longer offers the service.
    meterRegisteredOn_ = nullptr;
    if (service == nullptr)
        return;
    for (IMeterObserver* observer : meterObservers_)
        service->removeMeterObserver(observer);
    service->Release();
}

IQBMemAPI* OJ7QParameterStorage::deviceAttached()
{
    return device_;
}

bool OJ7QParameterStorage::isLinked() const
{
    return hardwareLinked_ != 0 || device_ != nullptr;
}

int32_t OJ7QParameterStorage::addressToIndex(uint16_t address) const
{
    // The first matching entry wins if an address occurs twice; indexToAddress treats a repeated
    // index the same way.
    for (const AddressMapEntry& e : addressMap_)
        if (uint16_t(e.address) == address)
            return e.index;
    return kNoIndex;
}

uint16_t OJ7QParameterStorage::indexToAddress(int32_t index) const
{
    for (const AddressMapEntry& e : addressMap_)
        if (e.index == index)
            return uint16_t(e.address);
    return kNoAddress;
}

void* OJ7QParameterStorage::findPointer(int32_t key) const
{
    for (const KeyedPointer& e : pointerTable_)
        if (e.key == key)
            return e.pointer;
    return nullptr;
}

// Lets the device format the raw value and parses its text back into a number. A text that is a
// number throughout is returned as it is, 2.5 followed by a lone k becomes 2500, and any other
// remainder, such as a unit, yields the raw value. Without a device or a text, raw is returned
// too.
double OJ7QParameterStorage::deviceValueToNumber(int32_t index, int32_t raw) const
{
    if (device_ == nullptr)
        return raw;
    char16_t* text = nullptr;
    if (device_->getValueText(indexToAddress(index), unit_, raw, &text) != S_OK || text == nullptr) {
        qb::framework::taskMemFree(text);
        return raw;
    }
    char display[kWorkBuffer] = {};
    wideToDisplayText(text, display, kWorkBuffer);
    // The text belongs to the caller once the device has delivered it, and is released as soon as
    // its display copy exists.
    qb::framework::taskMemFree(text);
    char* end = nullptr;
    const double number = qb::framework::detail::parseDouble(display, &end);
    if (*end == 0)
        return number;
    if ((end[0] == 'k' || end[0] == 'K') && end[1] == 0)
        return number * 1000.0;
    return raw;
}

double OJ7QParameterStorage::currentDeviceNumber(int32_t index) const
{
    return deviceValueToNumber(index, qb::framework::detail::truncToInt32(getPlain(index)));
}

void OJ7QParameterStorage::setMeterParameters(const ParameterDescriptor* descriptors, int32_t count)
{
    meters_.clear();
    if (descriptors == nullptr || count <= 0)
        return;
    // The vector was emptied above, so these are fresh records and nothing of an earlier meter set
    // remains.
    meters_.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const ParameterDescriptor& d = descriptors[i];
        ParameterRecord& r = meters_[size_t(i)];
        r.kind = d.kind;
        r.min = d.min;
        r.max = d.max;
        r.step = d.step;
        copyDisplayText(d.name ? d.name : "", r.name.data(), int32_t(r.name.size()) - 1);
        copyDisplayText(d.units ? d.units : "", r.units.data(), int32_t(r.units.size()) - 1);
        // Without formatters the record keeps its default function pointers; the meter conversions
        // test each one before calling it.
        if (d.formatters != nullptr) {
            r.textFormatter = d.formatters->text;
            r.toPlainFormatter = d.formatters->toPlain;
            r.toNormalizedFormatter = d.formatters->toNormalized;
        }
    }
}

std::vector<ParameterRecord>& OJ7QParameterStorage::getMeterList()
{
    return meters_;
}

void OJ7QParameterStorage::getMeterText(int32_t i, float normalized, char* buffer, int32_t length) const
{
    meterValueToText(i, meterToPlain(i, normalized), buffer, length);
}

// An index out of range leaves the buffer untouched, whereas a meter without a text formatter
// yields an empty text.
void OJ7QParameterStorage::meterValueToText(int32_t i, float plain, char* buffer, int32_t length) const
{
    if (i < 0 || size_t(i) >= meters_.size())
        return;
    char work[kWorkBuffer] = {};
    if (const OTextFormatter format = meters_[size_t(i)].textFormatter)
        format(plain, work);
    // Guarantees an end for copyText even if the formatter used the last byte.
    work[kWorkBuffer - 1] = 0;
    copyText(work, buffer, length);
}

float OJ7QParameterStorage::meterToPlain(int32_t i, float v) const
{
    if (i < 0 || size_t(i) >= meters_.size())
        return v;
    const ParameterRecord& r = meters_[size_t(i)];
    // Without a mapping, or for an index out of range, the value passes through unchanged;
    // meterToNormalized does the same.
    return r.toPlainFormatter ? r.toPlainFormatter(v, r.min, r.max) : v;
}

float OJ7QParameterStorage::meterToNormalized(int32_t i, float v) const
{
    if (i < 0 || size_t(i) >= meters_.size())
        return v;
    const ParameterRecord& r = meters_[size_t(i)];
    return r.toNormalizedFormatter ? r.toNormalizedFormatter(v, r.min, r.max) : v;
}

uint16_t OJ7QParameterStorage::meterToDeviceMeter(int32_t) const
{
    return kNoAddress;
}

void OJ7QParameterStorage::writeToDevice(uint16_t address, int32_t value)
{
    if (device_ == nullptr || address >= kDeviceAddressCount)
        return;
    // Comparing with the device's current value first means that a value which has just come from
    // the device is not written back to it.
    int32_t current = 0;
    device_->getValue(address, unit_, &current, 0);
    if (current != value)
        device_->setValue(address, unit_, value, 0, 0, true);
}

// Returns 0 when there is no device or the address is out of range, which looks the same as a
// stored zero.
int32_t OJ7QParameterStorage::readDeviceValue(uint16_t address) const
{
    int32_t value = 0;
    if (device_ != nullptr && address < kDeviceAddressCount)
        device_->getValue(address, unit_, &value, 0);
    return value;
}

int32_t OJ7QParameterStorage::readDeviceDefault(uint16_t address) const
{
    int32_t value = 0, isSigned = 0;
    if (device_ != nullptr && address < kDeviceAddressCount)
        device_->getDefaultValue(address, &value, &isSigned, unit_);
    return value;
}

std::vector<AddressMapEntry>& OJ7QParameterStorage::getAddressMap()
{
    return addressMap_;
}

// Unlike in copyDisplayText, length is the whole buffer including the terminator, so at most
// length - 1 characters are written. A null text gives an empty string.
void OJ7QParameterStorage::wideToDisplayText(const char16_t* text, char* buffer, int32_t length) const
{
    if (buffer == nullptr || length < 1)
        return;
    int32_t n = 0;
    for (const char16_t* c = text; c != nullptr && *c != 0 && n < length - 1; ++c) {
        if (*c == kInfinitySign) {
            // One character grows into three here, so the limit is checked for each letter; a
            // length of 3 leaves just IN.
            for (const char* s = "INF"; *s != 0 && n < length - 1; ++s)
                buffer[n++] = *s;
        } else {
            // Keeps the low byte of the unit, so characters up to 0xFF survive and textToPlain can
            // widen them back.
            buffer[n++] = char(*c & 0xFF);
        }
    }
    buffer[n] = 0;
}

void OJ7QParameterStorage::startMeters()
{
    if (IModelService* service = modelServiceOf(device_)) {
        service->startMeters();
        service->Release();
    }
}

void OJ7QParameterStorage::plainToText(int32_t i, float plain, char* buffer, int32_t length) const
{
    if (device_ == nullptr) {
        OParameterStorageBase::plainToText(i, plain, buffer, length);
        return;
    }
    const uint16_t address = indexToAddress(i);
    const int32_t value = qb::framework::detail::truncToInt32(plain);
    char16_t* text = nullptr;
    if (device_->getValueText(address, unit_, value, &text) == S_OK && text != nullptr) {
        // wideToDisplayText counts the terminator while length here does not, so the caller's
        // buffer must hold length + 1 bytes.
        wideToDisplayText(text, buffer, length + 1);
        qb::framework::taskMemFree(text);
        return;
    }
    qb::framework::taskMemFree(text);
    char fallback[32];
    // Reached when the device has no text for the value: the plug-in's own switch reads On or Off,
    // other parameters show the whole number.
    if (address == kPluginOnOffAddress)
        std::strcpy(fallback, value != 0 ? "On" : "Off");
    else
        qb::framework::detail::formatInteger(fallback, sizeof fallback, 0, false, value);
    copyText(fallback, buffer, length);
}

bool OJ7QParameterStorage::textToPlain(int32_t i, const char* text, float& plain) const
{
    // The plug-in's own switch has no device text; it reads back what plainToText shows.
    if (text != nullptr && indexToAddress(i) == kPluginOnOffAddress) {
        for (const float value : { 0.0f, 1.0f }) {
            const char* shown = value != 0.0f ? "on" : "off";
            size_t n = 0;
            // Setting bit 0x20 folds ASCII capitals to lower case, so ON and On both match. A
            // typed text that ends early turns its zero into 0x20, which equals no letter and
            // stops the loop before it runs past the end.
            while (shown[n] != 0 && (text[n] | 0x20) == shown[n])
                ++n;
            // Both texts must end together, so Only is rejected although it begins with on.
            if (shown[n] == 0 && text[n] == 0) {
                plain = value;
                return true;
            }
        }
    }
    if (device_ != nullptr && text != nullptr) {
        // The storage's texts are 8-bit display texts (each unit's low byte), so each byte
        // widens back to its unit.
        char16_t typed[kTypedTextUnits + 1] = {};
        // Stops after 255 characters, which leaves the last unit zero as terminator. The unsigned
        // char cast keeps a byte such as 0xB0 from being sign-extended to 0xFFB0.
        for (int32_t n = 0; n < kTypedTextUnits && text[n] != 0; ++n)
            typed[n] = char16_t(static_cast<unsigned char>(text[n]));
        int32_t value = 0;
        // If the device refuses the text, the base class gets its turn below.
        if (device_->getValueFromText(indexToAddress(i), unit_, typed, &value) == S_OK) {
            plain = float(asUnsigned(value));
            return true;
        }
    }
    return OParameterStorageBase::textToPlain(i, text, plain);
}
