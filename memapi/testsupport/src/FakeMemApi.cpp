/*
 * Plays the memory API server in memory for tests: it answers the IQBMemAPI and IModelService
 * calls from its own tables and logs them. An interface call first goes through enter(), which
 * records it and may answer with a scripted failure; only then does the method check its arguments
 * and touch state. Writes end in store(), which clamps, saves and calls the observers. A second
 * thread plays the device: jobs queued by the ...FromDevice methods run there one at a time. lock_
 * guards the model state and is held during callbacks, while jobsLock_ guards only the job queue
 * and its flags.
 */
#include "memapi/testsupport/FakeMemApi.h"

#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

namespace qb::test {

namespace {

// Addresses run from 0 to 162; kindOf() answers null from 163 on, and the methods that look an
// address up turn that into E_FAIL.
constexpr uint16_t kAddressCount = 163;
constexpr uint16_t kInputChannels = 4;
// Answers of checkEffectResource that the fake gives.
constexpr HRESULT kResourceFits = 0;
// Neither this nor kResourceHeld is negative, so SUCCEEDED() is true for both; a caller has to
// compare the value itself.
constexpr HRESULT kResourceRefused = 1;
constexpr HRESULT kResourceHeld = 0x10;
// Counts fakes built directly as well as those from create(): the constructor adds one and the
// destructor takes it off.
std::atomic<int> gLive { 0 };

// Widening char by char is enough because the digits and the minus sign are ASCII: -16 becomes
// u"-16".
std::u16string decimal(int32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A task-allocated copy of bytes; null when out of memory.
uint8_t* taskCopy(const std::vector<uint8_t>& bytes)
{
    auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(bytes.size()));
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (copy && !bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// Null data or a length of zero or less gives an empty vector. Callers log their arguments before
// checking them, so bad pairs do arrive here.
std::vector<uint8_t> bytesOf(const void* data, int64_t length)
{
    if (!data || length <= 0)
        return {};
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + length);
}

// Calls each observer registered in `live` when its turn comes; a callback may add or remove
// registrations (itself or others), so the list is walked as a copy. Lock held.
template <class Observer, class Call> void callEach(const std::vector<Observer*>& live, Call call)
{
    // With A and B registered, A removing B means B is skipped, and a C added by A waits for the
    // next round. An observer registered twice is called twice, unless its first call removes both
    // registrations.
    const std::vector<Observer*> observers = live;
    for (Observer* observer : observers)
        if (std::find(live.begin(), live.end(), observer) != live.end())
            call(observer);
}

std::u16string textOfBytes(const std::vector<uint8_t>& bytes)
{
    // The division drops an odd last byte: 5 bytes give 2 characters.
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text;
}

// Turns a logged call into its journal text, the operation followed by its arguments. Three
// operations have a shorter form, chosen only if the argument count fits too, so an entry from
// note() with the same name but other arguments falls through to the general form.
std::string line(const FakeMemCall& call)
{
    std::string out = call.op;
    const auto arg = [&](size_t i) { return " " + std::to_string(call.args.at(i)); };
    if ((call.op == "getValue" || call.op == "getInitialValue") && call.args.size() == 3)
        return out + arg(0) + arg(1);
    // Index and flags are left out: arguments 12, 1, -5, 0, 0, 1 read "setValue 12 1 -5 send". A
    // write that differs only in those two gives the same line.
    if (call.op == "setValue" && call.args.size() == 6)
        return out + arg(0) + arg(1) + arg(2) + (call.args[5] ? " send" : "");
    if (call.op == "getValueFromText" && call.args.size() == 3) {
        out += arg(0) + arg(1) + " ";
        // The third argument tells a null text from an empty one, as both carry no bytes. An empty
        // text leaves the line ending in a space.
        if (call.args[2] == 0)
            return out + "null";
        // Anything outside ASCII becomes one '?' per UTF-16 unit, so a surrogate pair shows as
        // two.
        for (char16_t c : textOfBytes(call.bytes))
            out.push_back(c < 0x80 ? char(c) : '?');
        return out;
    }
    for (size_t i = 0; i < call.args.size(); ++i)
        out += arg(i);
    return out;
}

} // namespace

namespace {

// A blob of one section: an empty format chunk and a data chunk of `size` bytes in all (at
// least the two headers) that depend on seed.
std::vector<std::uint8_t> sectionBlob(std::string_view section, int seed, std::size_t size)
{
    using namespace qb::mem;
    // A size too small for both headers is raised, so 0 asks for a section with no data at all.
    size = std::max(size, 2 * kChunkHeaderSize);
    std::vector<std::uint8_t> blob(size, 0);
    // Writes a header at offset `at`. The bytes after the name stay zero from the fill above; tag
    // and length go in low byte first, so a length of 0x0124 is stored as 24 01 00 00.
    const auto header = [&](std::size_t at, std::string_view name, std::uint32_t length) {
        std::copy(name.begin(), name.end(), blob.begin() + std::ptrdiff_t(at));
        for (int i = 0; i < 4; ++i) {
            blob[at + kChunkTagOffset + std::size_t(i)] = std::uint8_t(kSceneTag >> (8 * i));
            blob[at + kChunkLengthOffset + std::size_t(i)] = std::uint8_t(length >> (8 * i));
        }
    };
    header(0, "F_" + std::string(section), 0);
    // The length counts only the bytes behind the two headers, since `size` is the total for the
    // whole blob.
    header(kChunkHeaderSize, "D_" + std::string(section), std::uint32_t(size - 2 * kChunkHeaderSize));
    // Seed 0 starts from 0x9E3779B9 ^ 1 = 0x9E3779B8. The same seed and size give the same blob on
    // each run, so tests can compare blobs byte by byte.
    std::uint32_t state = 0x9E3779B9u ^ std::uint32_t(seed * 7919 + 1);
    for (std::size_t i = 2 * kChunkHeaderSize; i < size; ++i) {
        // The unsigned product wraps modulo 2^32 on purpose. The top byte is used because the low
        // bits of such a sequence repeat after very few steps.
        state = state * 1664525u + 1013904223u;
        blob[i] = std::uint8_t(state >> 24);
    }
    return blob;
}

} // namespace

std::vector<std::uint8_t> loadableSceneBlob(int seed, std::size_t size)
{
    // This is the section name setCurrentScene() checks for; setAllData() checks for kSectionAll
    // instead.
    return sectionBlob(qb::mem::kSectionCurrentScene, seed, size);
}

const std::vector<FakeParameter>& fakeParameterTable()
{
    static const std::vector<FakeParameter> table = {
        { 12, -16, 16, 1, 0, 4 },
        { 28, 0, 1, 0, 0, 4 },
        { 29, 0, 200, 0, 100, 4 },
        { 30, 57, 283, 0, 184, 4 },
        { 33, 0, 2, 0, 1, 4 },
        { 39, 0, 120, 0, 0, 4 },
        { 40, 0, 1, 0, 0, 4 },
        { 41, 60, 124, 0, 112, 4 },
    };
    return table;
}

// With no table, an address below kAddressCount gets the generic kind until setRange() or
// setDefault() gives it an entry of its own.
FakeMemApi::FakeMemApi()
    : FakeMemApi(std::vector<FakeParameter> {})
{
}

FakeMemApi::FakeMemApi(const std::vector<FakeParameter>& table)
{
    for (const FakeParameter& p : table)
        kinds_[p.address] = Kind { p.min, p.max, p.isSigned != 0, p.defaultValue, p.channels };
    scene_ = loadableSceneBlob(0, 64);
    ++gLive;
    // Started last, when the tables and the scene are in place for the jobs that will use them.
    device_ = std::thread([this] { deviceLoop(); });
}

FakeMemApi::~FakeMemApi()
{
    {
        // The flag is set under the lock so that the device loop cannot miss it between testing
        // its condition and going to sleep.
        std::lock_guard guard(jobsLock_);
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    // Waits until the jobs still queued have run, as they use this object and its observers. A
    // thread cannot join itself, so the last Release() must not come from a callback on the device
    // thread.
    device_.join();
    // Only a fake from create() does this. One Release per entry matches the AddRef made by
    // addObserver(); meter and status observers are held without a reference and need none.
    if (owned_) {
        // Registrations left hold a reference each, as the server's do.
        for (auto& [key, list] : observers_)
            for (IMemObserver* observer : list)
                observer->Release();
    }
    --gLive;
}

// The caller receives the one reference set here, and the Release() that drops it deletes the
// fake. A fake built directly has owned_ unset: it counts references too but is never deleted by
// them, so it can live on the stack.
FakeMemApi* FakeMemApi::create(const std::vector<FakeParameter>& table)
{
    auto* fake = new FakeMemApi(table);
    fake->owned_ = true;
    fake->refs_ = 1;
    return fake;
}

int FakeMemApi::liveCount()
{
    return gLive.load();
}

HRESULT FakeMemApi::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // IUnknown is answered through the IQBMemAPI base, because COM wants the same IUnknown pointer
    // whichever interface is asked.
    if (iid == IID_IUnknown || iid == IID_IQBMemAPI)
        *out = static_cast<IQBMemAPI*>(this);
    else if (iid == IID_IModelService)
        *out = static_cast<IModelService*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The new reference belongs to the caller, who has to release it.
    AddRef();
    return S_OK;
}

ULONG FakeMemApi::AddRef()
{
    return ++refs_;
}

ULONG FakeMemApi::Release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0 && owned_)
        delete this;
    return left;
}

// Logs the call, then looks for a result scripted with fail(). On true the caller must return
// *failure at once, without touching state or its output arguments; on false *failure is not set.
// Because this runs before argument checks, refused calls are in the log too. The lock is released
// on return, so callers take it again for their own work.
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

// Null means there is no such address; an address below the limit without an entry gets the shared
// generic kind. Call with lock_ held and do not keep the pointer beyond it.
const FakeMemApi::Kind* FakeMemApi::kindOf(uint16_t address) const
{
    static const Kind generic;
    if (address >= kAddressCount)
        return nullptr;
    const auto it = kinds_.find(address);
    return it == kinds_.end() ? &generic : &it->second;
}

bool FakeMemApi::exists(uint16_t address, uint16_t channel) const
{
    const Kind* kind = kindOf(address);
    // A channel count of 0 means the set of channels is not known, so any channel passes. With 4
    // channels, 0 to 3 exist.
    return kind && (kind->channels == 0 || channel < kind->channels);
}

// values_ holds only what was written, and the rest falls back to the default. A later
// setDefault() therefore changes what unwritten channels read.
int32_t FakeMemApi::valueOf(uint16_t address, uint16_t channel, uint16_t index) const
{
    const auto it = values_.find(Key { address, channel, index });
    if (it != values_.end())
        return it->second;
    const Kind* kind = kindOf(address);
    return kind ? kind->defaultValue : 0;
}

// A scripted text wins over the formatter, and the formatter over plain decimal. No value means
// the parameter has no text here: getValueText() then succeeds with a null text, and observers are
// passed null.
std::optional<std::u16string> FakeMemApi::textOf(uint16_t address, int32_t value) const
{
    const auto it = scripted_.find({ address, value });
    if (it != scripted_.end())
        return it->second;
    return formatter_ ? formatter_(address, value) : decimal(value);
}

// The one way for the set calls and device changes to alter a value. Call it with lock_ held and
// only for an address that exists, as the kind is used without a null test. Observers are called
// on the current thread before it returns.
void FakeMemApi::store(uint16_t address, uint16_t channel, uint16_t index, int32_t value, uint16_t flags)
{
    const Kind* kind = kindOf(address);
    value = std::clamp(value, kind->min, kind->max);
    // The comparison uses the clamped value: in a range of -16 to 16 with 16 stored, writing 40
    // changes nothing, so nobody is told and modified_ stays as it was. kForce goes on regardless.
    if (valueOf(address, channel, index) == value && (flags & kForce) == 0)
        return;
    // Saved before the callbacks, so an observer that reads the parameter back gets the new value.
    values_[Key { address, channel, index }] = value;
    modified_ = true;
    // A morphed parameter moved by hand leaves its strip's morph; the position applies it again.
    const auto morphed = qb::mem::morphControlledParams();
    // Only the mark of this channel is cleared. A position equal to the stored one has already
    // returned above and leaves the mark, unless it is forced.
    if (address == qb::mem::FxMorphValue)
        morphEdited_.erase(channel);
    else if (std::find(morphed.begin(), morphed.end(), address) != morphed.end())
        morphEdited_.insert(channel);
    // The key has no index, so a write at any index reaches the observers of the address and
    // channel, and they are not told which index it was.
    const auto registered = observers_.find({ address, channel });
    if (registered == observers_.end())
        return;
    // Built once for all observers and owned by this frame, so the pointer they get is good only
    // during the callback.
    const std::optional<std::u16string> text = textOf(address, value);
    callEach(registered->second, [&](IMemObserver* observer) {
        observer->onValueChanged(address, channel, value, text ? text->c_str() : nullptr);
    });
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
    std::optional<int32_t> change;
    {
        std::lock_guard guard(lock_);
        // A null output pointer gives E_FAIL here, not the E_POINTER that getRange() and others
        // return.
        if (!value || !exists(address, channel))
            return E_FAIL;
        *value = valueOf(address, channel, index);
        // A read on the device thread itself cannot wait for it.
        const auto armed = changesAfterRead_.find({ address, channel });
        // On the device thread the change stays armed and waits for a read from another thread.
        if (armed != changesAfterRead_.end() && !onDeviceThread()) {
            change = armed->second;
            // Removed before it is applied, so an armed change fires for one read only.
            changesAfterRead_.erase(armed);
        }
    }
    // Runs after lock_ is released, because the job needs that lock and the wait would otherwise
    // just time out. The caller still gets the earlier value: with 5 stored and 9 armed, the read
    // gives 5, and by the time it returns the device has normally stored 9 and told the observers.
    if (change) {
        changeFromDevice(address, channel, *change);
        waitForDeviceThread();
    }
    return S_OK;
}

HRESULT FakeMemApi::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags, bool send)
{
    HRESULT failure;
    if (enter("setValue", { address, channel, value, index, flags, send ? 1 : 0 }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    if (!exists(address, channel))
        return E_FAIL;
    // `send` appears only in the log; the value is stored and observers are called either way.
    store(address, channel, index, value, flags);
    return S_OK;
}

HRESULT FakeMemApi::getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned)
{
    HRESULT failure;
    if (enter("getRange", { address }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    const Kind* kind = kindOf(address);
    // An unknown address is reported before null pointers are, and neither case writes any output.
    if (!kind)
        return E_FAIL;
    if (!min || !max || !isSigned)
        return E_POINTER;
    *min = kind->min;
    *max = kind->max;
    *isSigned = kind->isSigned ? 1 : 0;
    return S_OK;
}

HRESULT FakeMemApi::getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel)
{
    HRESULT failure;
    if (enter("getDefaultValue", { address, channel }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // The channel is logged but not checked: one default serves all channels of an address.
    const Kind* kind = kindOf(address);
    if (!kind)
        return E_FAIL;
    if (!value || !isSigned)
        return E_POINTER;
    *value = kind->defaultValue;
    *isSigned = kind->isSigned ? 1 : 0;
    return S_OK;
}

HRESULT FakeMemApi::getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text)
{
    HRESULT failure;
    if (enter("getValueText", { address, channel, value }, &failure))
        return failure;
    if (!text)
        return E_POINTER;
    *text = nullptr;
    std::lock_guard guard(lock_);
    const Kind* kind = kindOf(address);
    // The range applies to scripted texts too, so a text scripted for a value outside it is not
    // given out here.
    if (!kind || value < kind->min || value > kind->max)
        return E_FAIL;
    const std::optional<std::u16string> formatted = textOf(address, value);
    if (!formatted)
        return S_OK;
    // One more unit for the terminating zero: "-16" needs 4 units, 8 bytes. The caller owns the
    // buffer and frees it with CoTaskMemFree.
    const size_t bytes = (formatted->size() + 1) * sizeof(char16_t);
    *text = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    if (!*text)
        return E_OUTOFMEMORY;
    std::memcpy(*text, formatted->c_str(), bytes);
    return S_OK;
}

HRESULT FakeMemApi::getValueFromText(uint16_t address, uint16_t channel, const char16_t* text, int32_t* value)
{
    // The log gets the text without its terminator; null and empty are told apart by the third
    // argument.
    std::vector<uint8_t> bytes;
    if (text)
        bytes = bytesOf(text, int64_t(std::char_traits<char16_t>::length(text) * sizeof(char16_t)));
    HRESULT failure;
    if (enter("getValueFromText", { address, channel, text ? 1 : 0 }, &failure, std::move(bytes)))
        return failure;
    if (!text || !value)
        return E_POINTER;
    std::lock_guard guard(lock_);
    const Kind* kind = kindOf(address);
    if (!kind)
        return E_FAIL;
    // Scripted texts are tried first and must match exactly; if several values share a text, the
    // first one found wins. The range is not applied to them, and a formatter's texts are not
    // recognised.
    for (const auto& [key, scripted] : scripted_)
        if (key.first == address && scripted == text) {
            *value = key.second;
            return S_OK;
        }
    // A plain decimal integer within the range.
    int64_t parsed = 0;
    const char16_t* p = text;
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    // Refuses an empty text and a lone minus sign.
    if (!*p)
        return E_FAIL;
    for (; *p; ++p) {
        // The limit is tested before each further digit, so the largest result is 100000000 * 10 +
        // 9 = 1000000009, which fits the int32_t cast below. Spaces and a plus sign are refused,
        // leading zeros are not: "007" gives 7.
        if (*p < u'0' || *p > u'9' || parsed > 100000000)
            return E_FAIL;
        parsed = parsed * 10 + (*p - u'0');
    }
    if (negative)
        parsed = -parsed;
    if (parsed < kind->min || parsed > kind->max)
        return E_FAIL;
    *value = int32_t(parsed);
    return S_OK;
}

HRESULT FakeMemApi::copyScene(uint8_t** blob, uint32_t* size)
{
    if (!blob || !size)
        return E_POINTER;
    // Shared by getCurrentScene() and getPartialScene(), which therefore return the same bytes.
    // The caller owns the copy.
    std::lock_guard guard(lock_);
    *blob = taskCopy(scene_);
    *size = *blob ? uint32_t(scene_.size()) : 0;
    return *blob ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeMemApi::getCurrentScene(uint8_t** blob, uint32_t* size, bool omitMaster)
{
    HRESULT failure;
    if (enter("getCurrentScene", { omitMaster ? 1 : 0 }, &failure))
        return failure;
    // omitMaster is only logged; the blob is the same with or without it.
    return copyScene(blob, size);
}

HRESULT FakeMemApi::setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode)
{
    HRESULT failure;
    if (enter("setCurrentScene", { size, sendMode }, &failure, bytesOf(blob, size)))
        return failure;
    if (!blob && size != 0)
        return E_POINTER;
    if (qb::mem::SceneChunkReader::check(std::span(blob, size), qb::mem::kSectionCurrentScene) < 0)
        return E_FAIL;
    std::lock_guard guard(lock_);
    // Only the blob is replaced. Parameter values are not read out of it, so getValue() answers as
    // before and no observer is called.
    scene_.assign(blob, blob + size);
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
    // Size 0 gives the two headers alone. Records passed to setMorphingTable() are logged but not
    // kept, so they do not show up here.
    const std::vector<uint8_t> table = sectionBlob(qb::mem::kSectionMorphingTable, 0, 0);
    *blob = taskCopy(table);
    *size = *blob ? uint32_t(table.size()) : 0;
    return *blob ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeMemApi::setMorphingTable(const MorphTableRecord* records)
{
    // The call's bytes are the list up to and with its end record (at most 4096 records).
    int64_t count = 0;
    if (records) {
        while (count < 4096 && records[count].address != kMorphTableEnd)
            ++count;
        // Adds the end record: two records and an end give 3. Without an end record in the first
        // 4096 the loop stops at 4096, and the minimum keeps the copy from going one further.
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
    // Does not go through enter(), so it leaves no log entry and fail() has no effect on it.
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
    observer->AddRef();
    // The address and channel are not checked. Adding an observer twice gives two entries with a
    // reference each.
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
    // E_FAIL means nobody ever registered for this address and channel; a known pair without this
    // observer still gives S_OK.
    if (it == observers_.end())
        return E_FAIL;
    const auto found = std::find(it->second.begin(), it->second.end(), observer);
    if (found != it->second.end()) {
        // Takes out one registration per call. The emptied list stays in the map, because a
        // callEach() in progress may be holding a reference to it.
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
    // Reads the other way round from a bool: 0 (S_OK) is modified, 1 (S_FALSE) is not.
    // isDeviceOpen() and isDeviceConnected() answer in the same way.
    return modified_ ? 0 : 1;
}

HRESULT FakeMemApi::isMorphEdited(uint16_t channel)
{
    HRESULT failure;
    if (enter("isMorphEdited", { channel }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    return morphEdited_.count(channel) ? S_OK : S_FALSE;
}

HRESULT FakeMemApi::openDevice()
{
    HRESULT failure;
    if (enter("openDevice", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    open_ = true;
    // closeDevice() does not reset this, so startMeters() and stopMeters() go on succeeding after
    // a close.
    everOpened_ = true;
    return S_OK;
}

HRESULT FakeMemApi::closeDevice()
{
    HRESULT failure;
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
    if (enter("setAllData", { size }, &failure, bytesOf(blob, size)))
        return failure;
    if (!blob && size != 0)
        return E_POINTER;
    if (qb::mem::SceneChunkReader::check(std::span(blob, size), qb::mem::kSectionAll) < 0)
        return E_FAIL;
    std::lock_guard guard(lock_);
    // The data is checked and logged but not kept: the scene and the parameter values stay as they
    // are.
    modified_ = false;
    return S_OK;
}

HRESULT FakeMemApi::setValueAllChannels(uint16_t address, int32_t value, bool send)
{
    HRESULT failure;
    if (enter("setValueAllChannels", { address, value, send ? 1 : 0 }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // Only a parameter with a known set of instances has "every channel".
    const Kind* kind = kindOf(address);
    if (!kind || kind->channels == 0)
        return E_FAIL;
    // Each channel is stored at index 0 and notifies its own observers; channels that already hold
    // the value stay silent.
    for (uint16_t channel = 0; channel < kind->channels; ++channel)
        store(address, channel, 0, value);
    return S_OK;
}

HRESULT FakeMemApi::setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send)
{
    HRESULT failure;
    if (enter("setValueNoIndex", { address, channel, value, send ? 1 : 0 }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    if (!exists(address, channel))
        return E_FAIL;
    store(address, channel, 0, value);
    return S_OK;
}

HRESULT FakeMemApi::getPartialScene(uint8_t** blob, uint32_t* size)
{
    HRESULT failure;
    if (enter("getPartialScene", {}, &failure))
        return failure;
    return copyScene(blob, size);
}

HRESULT FakeMemApi::getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    HRESULT failure;
    if (enter("getInitialValue", { address, channel, index }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // exists() also guarantees that kindOf() below is not null. Values written since do not
    // matter, as the answer is the default.
    if (!value || !exists(address, channel))
        return E_FAIL;
    *value = kindOf(address)->defaultValue;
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
    // Entries apply in order, so the later of two for the same parameter wins. One that names an
    // unknown address or channel is skipped without changing the result.
    for (uint16_t i = 0; i < count; ++i)
        if (exists(entries[i].address, entries[i].channel))
            store(
                entries[i].address, entries[i].channel, entries[i].index, entries[i].value, entries[i].flags);
    return S_OK;
}

HRESULT FakeMemApi::setValueImmediate(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags)
{
    HRESULT failure;
    if (enter("setValueImmediate", { address, channel, value, index, flags }, &failure))
        return failure;
    std::lock_guard guard(lock_);
    if (!exists(address, channel))
        return E_FAIL;
    store(address, channel, index, value, flags);
    return S_OK;
}

HRESULT FakeMemApi::insertEffect(int32_t type, uint16_t channel, uint8_t insertPoint)
{
    HRESULT failure;
    if (enter("insertEffect", { type, channel, insertPoint }, &failure))
        return failure;
    if (type < 0 || type > 1 || channel >= kInputChannels)
        return E_FAIL;
    std::lock_guard guard(lock_);
    effects_.insert({ channel, type });
    // Set even if the channel already had this effect, whereas removeEffect() sets it only when
    // something was removed. insertPoint is only logged.
    modified_ = true;
    return S_OK;
}

HRESULT FakeMemApi::removeEffect(int32_t type, uint16_t channel)
{
    HRESULT failure;
    if (enter("removeEffect", { type, channel }, &failure))
        return failure;
    if (type < 0 || type > 1 || channel >= kInputChannels)
        return E_FAIL;
    std::lock_guard guard(lock_);
    if (effects_.erase({ channel, type }))
        modified_ = true;
    return S_OK;
}

HRESULT FakeMemApi::checkEffectResource(uint16_t kind, uint16_t channel)
{
    HRESULT failure;
    if (enter("checkEffectResource", { kind, channel }, &failure))
        return failure;
    if (kind > 1 || channel >= kInputChannels)
        return kResourceRefused;
    // Units are never short here: a test that needs a full device scripts the answer.
    std::lock_guard guard(lock_);
    return effects_.count({ channel, int32_t(kind) }) ? kResourceHeld : kResourceFits;
}

// --- IModelService

HRESULT FakeMemApi::addMeterObserver(IMeterObserver* observer)
{
    HRESULT failure;
    if (enter("addMeterObserver", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // No reference is taken, so the observer must be removed before it is destroyed.
    meterObservers_.push_back(observer);
    return S_OK;
}

HRESULT FakeMemApi::removeMeterObserver(IMeterObserver* observer)
{
    HRESULT failure;
    if (enter("removeMeterObserver", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    // Removes all registrations of the pointer, unlike removeObserver(). Device callbacks run
    // under lock_, so once this returns to another thread, none of them is still using the
    // observer.
    std::erase(meterObservers_, observer);
    return S_OK;
}

HRESULT FakeMemApi::stopMeters()
{
    HRESULT failure;
    if (enter("stopMeters", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    return everOpened_ ? S_OK : E_FAIL;
}

HRESULT FakeMemApi::startMeters()
{
    HRESULT failure;
    if (enter("startMeters", {}, &failure))
        return failure;
    std::lock_guard guard(lock_);
    return everOpened_ ? S_OK : E_FAIL;
}

HRESULT FakeMemApi::sendCommand(uint32_t type, const void* payload, int32_t length)
{
    // Blobs and texts carry `length` bytes, parameter commands one record, the rest nothing.
    const bool record = type == kCmdParamChange || type == kCmdParamRequest || type == kCmdEffectInsert
        || type == kCmdEffectRemove;
    const bool blob = type == kCmdSceneBlob || type == kCmdMorphBlob || type == kCmdText;
    // A record is copied at its full size whatever `length` says, so a payload that is not null
    // must hold a whole ParamCommandData. For other types the pointer is never read. Nothing is
    // carried out: a parameter change sent this way does not alter the stored value.
    std::vector<uint8_t> bytes = record ? bytesOf(payload, sizeof(ParamCommandData))
        : blob                          ? bytesOf(payload, length)
                                        : std::vector<uint8_t> {};
    HRESULT failure;
    return enter("sendCommand", { type, length }, &failure, std::move(bytes)) ? failure : S_OK;
}

HRESULT FakeMemApi::queueCommand(uint32_t type, const void* payload, int32_t length, bool batch)
{
    // Parameter commands are logged without their record here, unlike in sendCommand().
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
    // Creates an entry with the default kind if the address has none, leaving its other fields
    // alone. Values already stored are not clamped again to the new range.
    Kind& kind = kinds_[address];
    kind.min = min;
    kind.max = max;
    kind.isSigned = isSigned;
}

void FakeMemApi::setDefault(uint16_t address, int32_t value)
{
    std::lock_guard guard(lock_);
    kinds_[address].defaultValue = value;
}

void FakeMemApi::setStoredValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index)
{
    std::lock_guard guard(lock_);
    // Goes past store(): no clamping, no observers, no modified mark and no log entry, so a test
    // can set a starting state quietly.
    values_[Key { address, channel, index }] = value;
}

void FakeMemApi::setTextFormatter(TextFormatter formatter)
{
    std::lock_guard guard(lock_);
    // The formatter is called with lock_ held, so it must not wait for work on the device thread.
    formatter_ = std::move(formatter);
}

void FakeMemApi::scriptText(uint16_t address, int32_t value, std::u16string text)
{
    std::lock_guard guard(lock_);
    // Serves both directions: getValueText() gives this text for the value, and getValueFromText()
    // finds the value from it.
    scripted_[{ address, value }] = std::move(text);
}

void FakeMemApi::fail(const std::string& op, HRESULT result)
{
    std::lock_guard guard(lock_);
    // The name must be spelled as the method passes it to enter(). The result stays in force for
    // each later call until clearFailures(), and it may be a success code such as S_FALSE.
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
    // Taken without a check, so the scene getters can also be made to return a malformed blob.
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
    // Entries go into the same list as the interface calls, which lets a test see its own events
    // in order among them. Scripted failures are not looked up.
    calls_.push_back({ std::move(op), std::move(args), std::move(bytes) });
}

std::vector<std::string> FakeMemApi::journal() const
{
    std::vector<std::string> lines;
    for (const FakeMemCall& call : calls())
        lines.push_back(line(call));
    return lines;
}

std::vector<std::string> FakeMemApi::journalOf(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (std::string& text : journal())
        if (text.rfind(prefix, 0) == 0)
            lines.push_back(std::move(text));
    return lines;
}

std::vector<std::string> FakeMemApi::takeJournal()
{
    std::vector<FakeMemCall> taken;
    {
        std::lock_guard guard(lock_);
        // Reading and emptying happen under one lock, so a call logged meanwhile lands in this
        // batch or the next. With journal() followed by clearCalls() it could be lost in between.
        taken = std::exchange(calls_, {});
    }
    std::vector<std::string> lines;
    for (const FakeMemCall& call : taken)
        lines.push_back(line(call));
    return lines;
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
    return valueOf(address, channel, index);
}

// --- The device thread

void FakeMemApi::changeFromDevice(uint16_t address, uint16_t channel, int32_t value, bool force)
{
    // Only queues the change and returns; a test calls waitForDeviceThread() before looking at the
    // result. Whether the parameter exists is tested when the job runs, and an unknown one is
    // dropped.
    runOnDeviceThread([this, address, channel, value, force] {
        if (exists(address, channel))
            store(address, channel, 0, value, force ? kForce : 0);
    });
}

void FakeMemApi::changeFromDeviceAfterNextRead(uint16_t address, uint16_t channel, int32_t value)
{
    std::lock_guard guard(lock_);
    // Arming the same address and channel again replaces the earlier value.
    changesAfterRead_[{ address, channel }] = value;
}

std::vector<IStatusObserver*> FakeMemApi::statusObservers() const
{
    std::lock_guard guard(lock_);
    return statusObservers_;
}

void FakeMemApi::statusFromDevice(uint32_t type, int32_t value)
{
    runOnDeviceThread([this, type, value] {
        // Observers are called on the device thread with lock_ held, so one that waits for another
        // thread which is calling the fake would block both.
        callEach(statusObservers_,
            [&](IStatusObserver* observer) { observer->onStatusChanged(type, nullptr, value); });
    });
}

void FakeMemApi::versionsFromDevice(std::array<std::optional<std::u16string>, 3> versions)
{
    // The job keeps its own copy of the strings, since the caller's may be gone when it runs. The
    // pointers passed on are good only during the callback.
    runOnDeviceThread([this, versions] {
        const char16_t* texts[3];
        for (size_t i = 0; i < 3; ++i)
            texts[i] = versions[i] ? versions[i]->c_str() : nullptr;
        callEach(statusObservers_, [&](IStatusObserver* observer) {
            // The length is in bytes, not entries: three pointers make 24 where a pointer has 8
            // bytes.
            observer->onStatusChanged(kMemStatusVersions, texts, int32_t(sizeof texts));
        });
    });
}

void FakeMemApi::metersFromDevice(std::vector<int32_t> values)
{
    runOnDeviceThread([this, values = std::move(values)] {
        callEach(meterObservers_, [&](IMeterObserver* observer) {
            // Here the count is in values, and the array lives only as long as the job.
            observer->onMeterValues(values.data(), uint32_t(values.size()));
        });
    });
}

void FakeMemApi::runOnDeviceThread(std::function<void()> job)
{
    {
        std::lock_guard guard(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    // Wakes all, because the device loop and waitForDeviceThread() sleep on the same condition;
    // waking just one could pick a waiter that has no use for the new job.
    jobsChanged_.notify_all();
}

bool FakeMemApi::waitForDeviceThread(int timeoutMs)
{
    std::unique_lock guard(jobsLock_);
    // An empty queue is not enough, as a job leaves it before it runs; busy_ covers that time.
    // False means the time ran out, which is also what a call from inside a job gets, since busy_
    // is set then.
    return jobsChanged_.wait_for(
        guard, std::chrono::milliseconds(timeoutMs), [this] { return jobs_.empty() && !busy_; });
}

bool FakeMemApi::onDeviceThread() const
{
    return std::this_thread::get_id() == device_.get_id();
}

void FakeMemApi::deviceLoop()
{
    std::unique_lock guard(jobsLock_);
    for (;;) {
        jobsChanged_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // Reached with an empty queue only when stopping, so jobs queued before the destructor
        // still run.
        if (jobs_.empty())
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // jobsLock_ is given up before lock_ is taken. A job may queue another job, which takes
        // jobsLock_ while lock_ is held; holding both here in the opposite order could deadlock,
        // and no job could be queued while one runs.
        guard.unlock();
        {
            std::lock_guard server(lock_);
            job();
        }
        guard.lock();
        // Cleared under jobsLock_ and only after the job has ended, so a waiter that wakes up sees
        // all of the job's effects.
        busy_ = false;
        jobsChanged_.notify_all();
    }
}

} // namespace qb::test
