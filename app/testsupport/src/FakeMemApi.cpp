/*
 * Plays the memory server in memory. Interface calls pass through enter, which writes them into
 * one ordered list and may answer with a failure set by the test before any data is touched.
 * Interface writes that change a value meet in store, which clamps, marks the data modified and
 * calls the observers on the writing thread. Changes from the device are queued as jobs and run in
 * order on a thread of the object's own. lock_ guards the data and the call list, jobsLock_ the
 * queue; a test queues a change, then calls waitForDeviceThread before it looks at the result.
 */
#include "app/testsupport/FakeMemApi.h"

#include "memapi/model/SceneChunk.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qb::test {

namespace {

std::u16string decimal(int32_t value)
{
    // The text holds digits and perhaps a minus, so widening each char gives valid UTF-16.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A task-allocated copy of bytes; null when out of memory.
uint8_t* taskCopy(const std::vector<uint8_t>& bytes)
{
    // The caller of the interface method owns the copy and releases it with CoTaskMemFree, hence
    // this allocator and not new.
    auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(bytes.size()));
    if (copy && !bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

std::vector<uint8_t> bytesOf(const void* data, int64_t length)
{
    // Callers pass lengths straight from the interface, before any check of their own, so null and
    // negative lengths have to end here as an empty list.
    if (!data || length <= 0)
        return {};
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + length);
}

} // namespace

// Builds two chunk headers followed by filler bytes that depend on seed alone, so equal seeds and
// sizes give equal blobs and a test can compare them byte for byte.
std::vector<std::uint8_t> loadableSceneBlob(int seed, std::size_t size)
{
    using namespace qb::mem;
    // A smaller size is raised to what the two headers take; the subtraction for the second length
    // below would wrap around otherwise.
    size = std::max(size, 2 * kChunkHeaderSize);
    std::vector<std::uint8_t> blob(size, 0);
    // Writes one header at offset at. The blob starts zeroed, so the rest of the name field stays
    // zero. Tag and length go in lowest byte first: a length of 0x0B20 becomes 20 0B 00 00.
    const auto header = [&](std::size_t at, std::string_view name, std::uint32_t length) {
        std::copy(name.begin(), name.end(), blob.begin() + std::ptrdiff_t(at));
        for (int i = 0; i < 4; ++i) {
            blob[at + kChunkTagOffset + std::size_t(i)] = std::uint8_t(kSceneTag >> (8 * i));
            blob[at + kChunkLengthOffset + std::size_t(i)] = std::uint8_t(length >> (8 * i));
        }
    };
    header(0, "F_CurrentScene", 0);
    // The second chunk's length counts what follows both headers, so it is 0 for a blob of the
    // smallest size.
    header(kChunkHeaderSize, "D_CurrentScene", std::uint32_t(size - 2 * kChunkHeaderSize));
    // The product is int arithmetic, so seed has to stay within about 271,000 either side of zero
    // to keep it from overflowing.
    std::uint32_t state = 0x9E3779B9u ^ std::uint32_t(seed * 7919 + 1);
    for (std::size_t i = 2 * kChunkHeaderSize; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        blob[i] = std::uint8_t(state >> 24);
    }
    return blob;
}

// The thread starts while the members are still being initialised, so whatever deviceLoop uses
// must be declared ahead of device_.
FakeMemApi::FakeMemApi()
    : device_([this] { deviceLoop(); })
{
}

// Jobs still queued are run before the thread ends, since deviceLoop returns only on an empty
// queue. Observers that those jobs call must therefore outlive this object.
FakeMemApi::~FakeMemApi()
{
    {
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard guard(jobsLock_);
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    device_.join();
}

HRESULT FakeMemApi::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // IUnknown is answered through the IQBMemAPI base, so asking for it gives the same pointer
    // each time, as COM's identity rule wants.
    if (iid == IID_IUnknown || iid == IID_IQBMemAPI)
        *out = static_cast<IQBMemAPI*>(this);
    else if (iid == IID_IModelService)
        *out = static_cast<IModelService*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG FakeMemApi::AddRef()
{
    return ++refs_;
}

// Only counts: reaching zero deletes nothing, so the object's lifetime stays with whoever created
// it.
ULONG FakeMemApi::Release()
{
    return --refs_;
}

// Records the call, then looks for a failure set for op. True means the caller must return
// *failure at once; on false *failure is left unset. The entry is made first, so failed calls and
// calls with null pointers show up in the list too. The lock is released on return, and callers
// take it again for the data.
bool FakeMemApi::enter(
    const std::string& op, std::vector<std::int64_t> args, HRESULT* failure, std::vector<std::uint8_t> bytes)
{
    std::lock_guard guard(lock_);
    calls_.push_back({ op, std::move(args), std::move(bytes) });
    const auto it = failures_.find(op);
    if (it == failures_.end())
        return false;
    *failure = it->second;
    return true;
}

FakeMemApi::Range FakeMemApi::rangeOf(uint16_t address) const
{
    const auto it = ranges_.find(address);
    return it == ranges_.end() ? Range {} : it->second;
}

std::optional<std::u16string> FakeMemApi::textOf(uint16_t address, int32_t value) const
{
    return formatter_ ? formatter_(address, value) : decimal(value);
}

// Expects lock_ to be held and keeps it through the observers' calls, so an observer that calls
// back into this object takes the lock a second time on the same thread. A value equal to the
// stored one after clamping changes nothing: with a range of 0 to 127 and 127 stored, writing 200
// calls nobody.
void FakeMemApi::store(uint16_t address, uint16_t channel, uint16_t index, int32_t value)
{
    const Range range = rangeOf(address);
    value = std::clamp(value, range.min, range.max);
    auto [it, inserted] = values_.try_emplace(Key { address, channel, index }, 0);
    if (!inserted && it->second == value)
        return;
    // A value not stored yet reads as 0, so a first write of 0 is no change either: it neither
    // sets modified_ nor calls an observer.
    if (inserted && value == 0)
        return;
    it->second = value;
    modified_ = true;
    const auto key = std::make_pair(address, channel);
    const auto registered = observers_.find(key);
    if (registered == observers_.end())
        return;
    // Made once for the whole round; observers get a pointer into it that is good only during
    // their call, or null when the formatter gives no text.
    const std::optional<std::u16string> text = textOf(address, value);
    // A copy: an observer may unregister (itself or others) while it is called.
    const std::vector<IMemObserver*> observers = registered->second;
    for (IMemObserver* observer : observers) {
        // Looked up again before each call: an observer that an earlier one unregistered has had
        // its reference released and must not be called.
        const auto& now = observers_[key];
        if (std::find(now.begin(), now.end(), observer) == now.end())
            continue;
        observer->onValueChanged(address, channel, value, text ? text->c_str() : nullptr);
    }
}

// --- IQBMemAPI

HRESULT FakeMemApi::initialize()
{
    HRESULT failure;
    return enter("initialize", {}, &failure) ? failure : S_OK;
}

HRESULT FakeMemApi::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    HRESULT failure;
    if (enter("getValue", { address, channel, index }, &failure))
        return failure;
    if (!value)
        return E_FAIL;
    std::lock_guard guard(lock_);
    // A value that was never written reads as 0, whatever its range or default.
    const auto it = values_.find(Key { address, channel, index });
    *value = it == values_.end() ? 0 : it->second;
    return S_OK;
}

HRESULT FakeMemApi::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags, bool send)
{
    HRESULT failure;
    // index, flags and send are recorded for the test; of these only index has an effect here, as
    // part of the key.
    if (enter("setValue", { address, channel, value, index, flags, send ? 1 : 0 }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    store(address, channel, index, value);
    return S_OK;
}

HRESULT FakeMemApi::getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned)
{
    HRESULT failure;
    if (enter("getRange", { address }, &failure))
        return failure;
    if (!min || !max || !isSigned)
        return E_POINTER;
    std::lock_guard guard(lock_);
    const Range range = rangeOf(address);
    *min = range.min;
    *max = range.max;
    *isSigned = range.isSigned ? 1 : 0;
    return S_OK;
}

HRESULT FakeMemApi::getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel)
{
    HRESULT failure;
    if (enter("getDefaultValue", { address, channel }, &failure))
        return failure;
    if (!value || !isSigned)
        return E_POINTER;
    std::lock_guard guard(lock_);
    const auto it = defaults_.find(address);
    *value = it == defaults_.end() ? 0 : it->second;
    *isSigned = rangeOf(address).isSigned ? 1 : 0;
    return S_OK;
}

HRESULT FakeMemApi::getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text)
{
    HRESULT failure;
    if (enter("getValueText", { address, channel, value }, &failure))
        return failure;
    if (!text)
        return E_POINTER;
    std::lock_guard guard(lock_);
    const std::optional<std::u16string> formatted = textOf(address, value);
    // A formatter without a text for this value is a success with a null pointer, not a failure,
    // so callers have to test both.
    if (!formatted) {
        *text = nullptr;
        return S_OK;
    }
    // Room for the terminator as well: "-12" takes 8 bytes. The caller frees the text.
    const size_t bytes = (formatted->size() + 1) * sizeof(char16_t);
    *text = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    if (!*text)
        return E_OUTOFMEMORY;
    std::memcpy(*text, formatted->c_str(), bytes);
    return S_OK;
}

HRESULT FakeMemApi::getValueFromText(uint16_t address, uint16_t channel, const char16_t* text, int32_t* value)
{
    std::vector<uint8_t> bytes;
    // The text is recorded as its UTF-16 bytes without the terminator, so "12" makes 4 bytes in
    // the call list.
    if (text)
        bytes = bytesOf(text, int64_t(std::char_traits<char16_t>::length(text) * sizeof(char16_t)));
    HRESULT failure;
    if (enter("getValueFromText", { address, channel }, &failure, std::move(bytes)))
        return failure;
    if (!text || !value)
        return E_POINTER;
    // Plain decimal texts only.
    int64_t parsed = 0;
    const char16_t* p = text;
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    // An empty text and a lone minus both end here.
    if (!*p)
        return E_FAIL;
    for (; *p; ++p) {
        // The limit is tested before the next digit is added, so the largest number accepted is
        // 1000000009, which still fits int32_t; "1000000010" fails at its last digit.
        if (*p < u'0' || *p > u'9' || parsed > 100000000)
            return E_FAIL;
        parsed = parsed * 10 + (*p - u'0');
    }
    *value = int32_t(negative ? -parsed : parsed);
    return S_OK;
}

HRESULT FakeMemApi::getCurrentScene(uint8_t** blob, uint32_t* size, bool omitMaster)
{
    HRESULT failure;
    // omitMaster is only recorded: the answer is the whole scene either way.
    if (enter("getCurrentScene", { omitMaster ? 1 : 0 }, &failure))
        return failure;
    if (!blob || !size)
        return E_POINTER;
    std::lock_guard guard(lock_);
    *blob = taskCopy(scene_);
    *size = *blob ? uint32_t(scene_.size()) : 0;
    return *blob ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeMemApi::setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode)
{
    HRESULT failure;
    if (enter("setCurrentScene", { size, sendMode }, &failure, bytesOf(blob, size)))
        return failure;
    if (!blob)
        return E_FAIL;
    std::lock_guard guard(lock_);
    // Replaces the blob alone. Values already stored are not read from it, and no observer is
    // called.
    scene_.assign(blob, blob + size);
    // A scene just loaded counts as unmodified until the next write that changes a value.
    modified_ = false;
    return S_OK;
}

HRESULT FakeMemApi::getMorphingTable(uint8_t** blob, uint32_t* size)
{
    HRESULT failure;
    if (enter("getMorphingTable", {}, &failure))
        return failure;
    if (!blob || !size)
        return E_POINTER;
    *blob = taskCopy({});
    *size = 0;
    // The table is always empty, so success rests on the allocator giving a non-null pointer for
    // zero bytes.
    return *blob ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeMemApi::setMorphingTable(const MorphTableRecord* records)
{
    // The call's bytes are the list up to and with its end record (at most 4096 records).
    int64_t count = 0;
    if (records) {
        // The bound comes first in the condition, so a list without an end record is never read
        // past 4096 entries.
        while (count < 4096 && records[count].address != kMorphTableEnd)
            ++count;
        // Adds the end record to the count: two records and their end give 3. A list with no end
        // found stays at 4096 rather than 4097.
        count = std::min<int64_t>(count + 1, 4096);
    }
    HRESULT failure;
    if (enter("setMorphingTable", { count }, &failure,
            bytesOf(records, count * int64_t(sizeof(MorphTableRecord)))))
        return failure;
    return records ? S_OK : E_POINTER;
}

HRESULT FakeMemApi::reserved()
{
    return E_NOTIMPL;
}

HRESULT FakeMemApi::addObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    HRESULT failure;
    if (enter("addObserver", { address, channel }, &failure))
        return failure;
    if (!observer)
        return E_POINTER;
    std::lock_guard guard(lock_);
    // One reference is held for each registration, and removeObserver gives it back. The same
    // observer may be registered twice for one address and channel, and then needs two removals.
    observer->AddRef();
    observers_[{ address, channel }].push_back(observer);
    return S_OK;
}

HRESULT FakeMemApi::removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    HRESULT failure;
    if (enter("removeObserver", { address, channel }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    const auto it = observers_.find({ address, channel });
    // Fails only for an address and channel nobody ever registered for. The list stays in the map
    // once emptied, so removing an observer a second time succeeds and does nothing.
    if (it == observers_.end())
        return E_FAIL;
    const auto found = std::find(it->second.begin(), it->second.end(), observer);
    if (found != it->second.end()) {
        it->second.erase(found);
        observer->Release();
    }
    return S_OK;
}

HRESULT FakeMemApi::isModified()
{
    HRESULT failure;
    if (enter("isModified", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // Answers like S_OK and S_FALSE: 0 means modified, 1 means not. Both pass SUCCEEDED, so
    // callers have to compare the number.
    return modified_ ? 0 : 1;
}

HRESULT FakeMemApi::isMorphEdited(uint16_t channel)
{
    HRESULT failure;
    // 1 is the fixed answer, whatever was stored; a test that wants another sets it with fail.
    return enter("isMorphEdited", { channel }, &failure) ? failure : 1;
}

HRESULT FakeMemApi::openDevice()
{
    HRESULT failure;
    if (enter("openDevice", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    open_ = true;
    return S_OK;
}

HRESULT FakeMemApi::closeDevice()
{
    HRESULT failure;
    // The result is kept rather than returned at once, because the device has to count as closed
    // even when a failure is set for this call.
    const bool failed = enter("closeDevice", {}, &failure);
    std::lock_guard guard(lock_);
    open_ = false; // closed whatever the result
    return failed ? failure : S_OK;
}

HRESULT FakeMemApi::isDeviceOpen()
{
    HRESULT failure;
    if (enter("isDeviceOpen", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // 0 stands for open and 1 for closed, the same way round as isModified.
    return open_ ? 0 : 1;
}

HRESULT FakeMemApi::clearModified()
{
    HRESULT failure;
    if (enter("clearModified", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    modified_ = false;
    return S_OK;
}

HRESULT FakeMemApi::setAllData(const uint8_t* blob, uint32_t size)
{
    HRESULT failure;
    // The blob lands in the call list only; getCurrentScene keeps answering with the earlier
    // scene.
    if (enter("setAllData", { size }, &failure, bytesOf(blob, size)))
        return failure;
    return blob ? S_OK : E_FAIL;
}

HRESULT FakeMemApi::setValueAllChannels(uint16_t address, int32_t value, bool send)
{
    HRESULT failure;
    // Recorded only: stored values stay as they are and no observer hears of it, so a following
    // getValue gives the old value.
    return enter("setValueAllChannels", { address, value, send ? 1 : 0 }, &failure) ? failure : S_OK;
}

HRESULT FakeMemApi::setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send)
{
    HRESULT failure;
    if (enter("setValueNoIndex", { address, channel, value, send ? 1 : 0 }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // Shares the entry of index 0, so getValue with index 0 sees this write.
    store(address, channel, 0, value);
    return S_OK;
}

HRESULT FakeMemApi::getPartialScene(uint8_t** blob, uint32_t* size)
{
    HRESULT failure;
    if (enter("getPartialScene", {}, &failure))
        return failure;
    if (!blob || !size)
        return E_POINTER;
    // The same blob as getCurrentScene gives; nothing is left out of it.
    std::lock_guard guard(lock_);
    *blob = taskCopy(scene_);
    *size = *blob ? uint32_t(scene_.size()) : 0;
    return *blob ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeMemApi::getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    HRESULT failure;
    if (enter("getInitialValue", { address, channel, index }, &failure))
        return failure;
    if (!value)
        return E_FAIL;
    std::lock_guard guard(lock_);
    // Reads the same table as getDefaultValue and ignores channel and index, but a null pointer is
    // E_FAIL here and E_POINTER there.
    const auto it = defaults_.find(address);
    *value = it == defaults_.end() ? 0 : it->second;
    return S_OK;
}

HRESULT FakeMemApi::setValueList(const ParamValueEntry* entries, uint16_t count)
{
    HRESULT failure;
    if (enter(
            "setValueList", { count }, &failure, bytesOf(entries, int64_t(count) * sizeof(ParamValueEntry))))
        return failure;
    if (!entries)
        return E_POINTER;
    std::lock_guard guard(lock_);
    // Entries are applied in order, each calling its observers before the next is stored; where
    // two name the same value, the later one stands. The lock is held throughout, so no other
    // thread sees half a list.
    for (uint16_t i = 0; i < count; ++i)
        store(entries[i].address, entries[i].channel, entries[i].index, entries[i].value);
    return S_OK;
}

HRESULT FakeMemApi::setValueImmediate(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags)
{
    HRESULT failure;
    if (enter("setValueImmediate", { address, channel, value, index, flags }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    store(address, channel, index, value);
    return S_OK;
}

HRESULT FakeMemApi::insertEffect(int32_t type, uint16_t channel, uint8_t insertPoint)
{
    HRESULT failure;
    return enter("insertEffect", { type, channel, insertPoint }, &failure) ? failure : S_OK;
}

HRESULT FakeMemApi::removeEffect(int32_t type, uint16_t channel)
{
    HRESULT failure;
    return enter("removeEffect", { type, channel }, &failure) ? failure : S_OK;
}

HRESULT FakeMemApi::checkEffectResource(uint16_t kind, uint16_t channel)
{
    HRESULT failure;
    return enter("checkEffectResource", { kind, channel }, &failure) ? failure : S_OK;
}

// --- IModelService

HRESULT FakeMemApi::addMeterObserver(IMeterObserver* observer)
{
    HRESULT failure;
    if (enter("addMeterObserver", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // No reference is taken, unlike in addObserver, so the observer must stay alive until it is
    // removed.
    meterObservers_.push_back(observer);
    return S_OK;
}

HRESULT FakeMemApi::removeMeterObserver(IMeterObserver* observer)
{
    HRESULT failure;
    if (enter("removeMeterObserver", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // Drops every registration of this observer at once and succeeds even when there was none.
    std::erase(meterObservers_, observer);
    return S_OK;
}

HRESULT FakeMemApi::stopMeters()
{
    HRESULT failure;
    return enter("stopMeters", {}, &failure) ? failure : S_OK;
}

HRESULT FakeMemApi::startMeters()
{
    HRESULT failure;
    return enter("startMeters", {}, &failure) ? failure : S_OK;
}

HRESULT FakeMemApi::sendCommand(uint32_t type, const void* payload, int32_t length)
{
    // Blobs and texts carry `length` bytes, parameter commands one record, the rest nothing.
    const bool record = type == kCmdParamChange || type == kCmdParamRequest || type == kCmdEffectInsert
        || type == kCmdEffectRemove;
    const bool blob = type == kCmdSceneBlob || type == kCmdMorphBlob || type == kCmdText;
    // A parameter command is copied at the record's fixed size whatever length says, so its
    // payload must point to a whole ParamCommandData.
    std::vector<uint8_t> bytes = record ? bytesOf(payload, sizeof(ParamCommandData))
        : blob                          ? bytesOf(payload, length)
                                        : std::vector<uint8_t> {};
    HRESULT failure;
    return enter("sendCommand", { type, length }, &failure, std::move(bytes)) ? failure : S_OK;
}

HRESULT FakeMemApi::queueCommand(uint32_t type, const void* payload, int32_t length, bool batch)
{
    const bool blob = type == kCmdSceneBlob || type == kCmdMorphBlob || type == kCmdText;
    HRESULT failure;
    return enter("queueCommand", { type, length, batch ? 1 : 0 }, &failure,
               blob ? bytesOf(payload, length) : std::vector<uint8_t> {})
        ? failure
        : S_OK;
}

HRESULT FakeMemApi::addStatusObserver(IStatusObserver* observer)
{
    HRESULT failure;
    if (enter("addStatusObserver", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    statusObservers_.push_back(observer);
    return S_OK;
}

HRESULT FakeMemApi::removeStatusObserver(IStatusObserver* observer)
{
    HRESULT failure;
    if (enter("removeStatusObserver", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    std::erase(statusObservers_, observer);
    return S_OK;
}

HRESULT FakeMemApi::getSampleRate(int32_t* rate)
{
    HRESULT failure;
    if (enter("getSampleRate", {}, &failure))
        return failure;
    if (!rate)
        return E_POINTER;
    *rate = sampleRate_;
    return S_OK;
}

HRESULT FakeMemApi::isDeviceConnected()
{
    HRESULT failure;
    if (enter("isDeviceConnected", {}, &failure))
        return failure;
    return connected_ ? 0 : 1;
}

// --- Set-up and inspection

void FakeMemApi::setRange(uint16_t address, int32_t min, int32_t max, bool isSigned)
{
    std::lock_guard guard(lock_);
    ranges_[address] = Range { min, max, isSigned };
}

void FakeMemApi::setDefault(uint16_t address, int32_t value)
{
    std::lock_guard guard(lock_);
    defaults_[address] = value;
}

void FakeMemApi::setStoredValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index)
{
    std::lock_guard guard(lock_);
    // Goes past store on purpose of set-up: no clamping, no observer, and modified_ stays as it
    // was.
    values_[Key { address, channel, index }] = value;
}

void FakeMemApi::setTextFormatter(TextFormatter formatter)
{
    std::lock_guard guard(lock_);
    formatter_ = std::move(formatter);
}

void FakeMemApi::fail(const std::string& op, HRESULT result)
{
    std::lock_guard guard(lock_);
    // Stays in force for every later call of op until clearFailures. A success code such as
    // S_FALSE works too and replaces the method's normal answer.
    failures_[op] = result;
}

void FakeMemApi::clearFailures()
{
    std::lock_guard guard(lock_);
    failures_.clear();
}

void FakeMemApi::setScene(std::vector<uint8_t> blob)
{
    std::lock_guard guard(lock_);
    scene_ = std::move(blob);
}

std::vector<FakeMemCall> FakeMemApi::calls() const
{
    std::lock_guard guard(lock_);
    return calls_;
}

std::vector<std::string> FakeMemApi::callNames() const
{
    std::vector<std::string> names;
    // Works on the copy that calls() makes, so lock_ is not held in the loop.
    for (const FakeMemCall& call : calls())
        names.push_back(call.op);
    return names;
}

void FakeMemApi::clearCalls()
{
    std::lock_guard guard(lock_);
    calls_.clear();
}

void FakeMemApi::note(std::string op, std::vector<std::int64_t> args, std::vector<std::uint8_t> bytes)
{
    std::lock_guard guard(lock_);
    // Entries from other doubles join the same list as the server's own calls, which keeps their
    // order relative to each other.
    calls_.push_back({ std::move(op), std::move(args), std::move(bytes) });
}

int FakeMemApi::observerCount(uint16_t address, uint16_t channel) const
{
    std::lock_guard guard(lock_);
    const auto it = observers_.find({ address, channel });
    return it == observers_.end() ? 0 : int(it->second.size());
}

int FakeMemApi::observerCount() const
{
    std::lock_guard guard(lock_);
    int count = 0;
    for (const auto& [key, list] : observers_)
        count += int(list.size());
    return count;
}

int FakeMemApi::statusObserverCount() const
{
    std::lock_guard guard(lock_);
    return int(statusObservers_.size());
}

int FakeMemApi::meterObserverCount() const
{
    std::lock_guard guard(lock_);
    return int(meterObservers_.size());
}

int32_t FakeMemApi::storedValue(uint16_t address, uint16_t channel, uint16_t index) const
{
    std::lock_guard guard(lock_);
    const auto it = values_.find(Key { address, channel, index });
    return it == values_.end() ? 0 : it->second;
}

// --- The device thread

void FakeMemApi::changeFromDevice(uint16_t address, uint16_t channel, int32_t value)
{
    runOnDeviceThread([this, address, channel, value] {
        std::lock_guard guard(lock_);
        // Goes through store and so is clamped, marks the data modified and reaches observers only
        // if the value differs. It leaves no entry in the call list.
        store(address, channel, 0, value);
    });
}

void FakeMemApi::statusFromDevice(uint32_t type, int32_t value)
{
    runOnDeviceThread([this, type, value] {
        std::lock_guard guard(lock_);
        // Iterates over a copy, since an observer that unregisters during its call changes
        // statusObservers_.
        const std::vector<IStatusObserver*> observers = statusObservers_;
        for (IStatusObserver* observer : observers)
            observer->onStatusChanged(type, nullptr, value);
    });
}

void FakeMemApi::versionsFromDevice(std::array<std::optional<std::u16string>, 3> versions)
{
    // The strings are captured by value because the caller has usually gone on when the job runs;
    // the pointers in texts lead into that copy and are good only during the observers' calls.
    runOnDeviceThread([this, versions] {
        const char16_t* texts[3];
        for (size_t i = 0; i < 3; ++i)
            texts[i] = versions[i] ? versions[i]->c_str() : nullptr;
        std::lock_guard guard(lock_);
        const std::vector<IStatusObserver*> observers = statusObservers_;
        for (IStatusObserver* observer : observers)
            observer->onStatusChanged(kMemStatusVersions, texts, int32_t(sizeof texts));
    });
}

void FakeMemApi::metersFromDevice(std::vector<int32_t> values)
{
    runOnDeviceThread([this, values] {
        std::lock_guard guard(lock_);
        const std::vector<IMeterObserver*> observers = meterObservers_;
        for (IMeterObserver* observer : observers)
            observer->onMeterValues(values.data(), uint32_t(values.size()));
    });
}

// Returns before the job has run. Jobs run in the order queued, and a job may queue another, as
// jobsLock_ is free while it runs.
void FakeMemApi::runOnDeviceThread(std::function<void()> job)
{
    {
        std::lock_guard guard(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    jobsChanged_.notify_all();
}

// False when the time runs out first. Do not call it from within a job, where busy_ stays true
// until that job returns, nor with lock_ held, which the queued jobs need.
bool FakeMemApi::waitForDeviceThread(int timeoutMs)
{
    std::unique_lock guard(jobsLock_);
    return jobsChanged_.wait_for(
        guard, std::chrono::milliseconds(timeoutMs), [this] { return jobs_.empty() && !busy_; });
}

std::thread::id FakeMemApi::deviceThreadId() const
{
    return device_.get_id();
}

void FakeMemApi::deviceLoop()
{
    std::unique_lock guard(jobsLock_);
    for (;;) {
        // Waiting for either condition and then testing the queue alone makes a stop take effect
        // only after the last job.
        jobsChanged_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job has left the queue but not finished; without this flag waitForDeviceThread would
        // report an idle thread while observers are still being called.
        busy_ = true;
        // Unlocked so that the job can take lock_ and queue more work without jobsLock_ being
        // held.
        guard.unlock();
        job();
        guard.lock();
        busy_ = false;
        // Wakes the waiters of waitForDeviceThread, which share this condition variable with the
        // loop; hence notify_all throughout.
        jobsChanged_.notify_all();
    }
}

} // namespace qb::test
