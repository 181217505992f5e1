/*
 * Plays a COM device server in memory: it keeps parameter values, checks them against a table,
 * tells observers about changes and journals calls so they can be read back. Client calls run on
 * the caller's thread, while the inject methods queue jobs for one worker thread that acts as the
 * device side. lock_ guards values, observers and journal and stays held during callbacks, so it
 * has to be re-entrant; jobsLock_ guards the job queue. After an inject call, use waitIdle before
 * looking at its effects.
 */
#include "testhost/FakeMemoryServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace qb::testhost {

namespace {

constexpr uint16_t kAddressCount = 163;
// Counts instances across the process, so liveCount shows whether a server is still being held by
// someone.
std::atomic<int> gLive { 0 };

// Packs both numbers into one map key, address in the high half: address 28, channel 2 gives
// 0x001C0002. Two different pairs cannot collide.
uint32_t key(uint16_t address, uint16_t channel)
{
    return uint32_t(address) << 16 | channel;
}

std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

} // namespace

// Built on the first call and shared by reference afterwards. In the row for address 30 the range
// is 57 to 283 and the default 184, so setting 300 there stores 283.
const std::vector<FakeParameter>& fakeParameterTable()
{
    // Rows as the real server's table has them: a signed pan, and channel-strip effect
    // parameters of the four strips (switches, a list of three, continuous ranges).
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

FakeMemoryServer::FakeMemoryServer(std::vector<FakeParameter> table)
    : table_(std::move(table))
{
    generic_ = { 0, 0, 127, 0, 0, 1 };
    ++gLive;
    // Started last, so the worker finds the table and generic_ already filled in.
    thread_ = std::thread([this] { worker(); });
}

// The worker finishes the jobs still queued before it exits, and those may call observers, so
// their references are released only after the join. The last reference must not be dropped on the
// server thread, because a thread cannot join itself.
FakeMemoryServer::~FakeMemoryServer()
{
    {
        std::lock_guard guard(jobsLock_);
        stop_ = true;
    }
    jobsWake_.notify_all();
    thread_.join();
    // Observers still registered hold a reference each.
    for (auto& [k, list] : observers_)
        for (IMemObserver* observer : list)
            observer->Release();
    --gLive;
}

int FakeMemoryServer::liveCount()
{
    return gLive.load();
}

// IUnknown is answered with the same base pointer as IQBMemAPI, so comparing IUnknown pointers
// identifies the object, as COM requires. The casts matter, because each interface base can sit at
// a different address.
HRESULT FakeMemoryServer::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQBMemAPI))
        *out = static_cast<IQBMemAPI*>(this);
    else if (IsEqualIID(iid, IID_IModelService))
        *out = static_cast<IModelService*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG FakeMemoryServer::AddRef()
{
    return ++refs_;
}

// The count is kept in a local because no member may be read after the delete.
ULONG FakeMemoryServer::Release()
{
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// Returns null for addresses from 163 up. An address below that without a row shares generic_:
// range 0 to 127, default 0, one channel. So address 50 accepts channel 0, and getValue and
// setValue refuse channel 1.
const FakeParameter* FakeMemoryServer::kind(uint16_t address) const
{
    if (address >= kAddressCount)
        return nullptr;
    for (const FakeParameter& p : table_)
        if (p.address == address)
            return &p;
    return &generic_;
}

// Locks on its own because getRange and getDefaultValue call it without holding lock_; the other
// callers already hold it, which is why the lock must be re-entrant.
void FakeMemoryServer::record(std::string line)
{
    std::lock_guard guard(lock_);
    journal_.push_back(std::move(line));
}

// A value that was never set reads as the default and is not stored. The journal line is written
// before the checks, so refused calls show up as well.
HRESULT FakeMemoryServer::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t)
{
    std::lock_guard guard(lock_);
    record("getValue " + std::to_string(address) + " " + std::to_string(channel));
    const FakeParameter* p = kind(address);
    if (value == nullptr || p == nullptr || channel >= p->channels)
        return E_FAIL;
    auto it = values_.find(key(address, channel));
    *value = it != values_.end() ? it->second : p->defaultValue;
    return S_OK;
}

// Values out of range are clamped, not refused, while the journal keeps the number asked for: 5
// for address 28 is journalled as 5 and stored as 1. Observers are called on the caller's thread
// before this returns, even if the stored value did not change.
HRESULT FakeMemoryServer::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t, uint16_t, bool send)
{
    std::lock_guard guard(lock_);
    record("setValue " + std::to_string(address) + " " + std::to_string(channel) + " " + std::to_string(value)
        + (send ? " send" : ""));
    const FakeParameter* p = kind(address);
    if (p == nullptr || channel >= p->channels)
        return E_FAIL;
    const int32_t stored = std::clamp(value, p->min, p->max);
    values_[key(address, channel)] = stored;
    notifyLocked(address, channel, stored);
    return S_OK;
}

// Call with lock_ held. An observer registered twice for the same key is called twice; one added
// during a callback waits for the next change.
void FakeMemoryServer::notifyLocked(uint16_t address, uint16_t channel, int32_t value)
{
    auto it = observers_.find(key(address, channel));
    if (it == observers_.end())
        return;
    const std::u16string text = textLocked(address, value);
    // A copy: an observer may add or remove registrations from inside its callback.
    const std::vector<IMemObserver*> list = it->second;
    for (IMemObserver* observer : list) {
        // Looked up afresh each time, since an earlier callback may have removed this observer and
        // given up the reference that kept it alive.
        auto now = observers_.find(key(address, channel));
        if (now == observers_.end()
            || std::find(now->second.begin(), now->second.end(), observer) == now->second.end())
            continue;
        observer->onValueChanged(address, channel, value, text.c_str());
    }
}

// The address is checked before the pointers, so an unknown address gives E_FAIL even with null
// outputs. On failure the outputs are left untouched.
HRESULT FakeMemoryServer::getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned)
{
    record("getRange " + std::to_string(address));
    const FakeParameter* p = kind(address);
    if (p == nullptr)
        return E_FAIL;
    if (min == nullptr || max == nullptr || isSigned == nullptr)
        return E_POINTER;
    *min = p->min;
    *max = p->max;
    *isSigned = p->isSigned;
    return S_OK;
}

// The channel goes into the journal but is not checked, as the default belongs to the address.
HRESULT FakeMemoryServer::getDefaultValue(
    uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel)
{
    record("getDefaultValue " + std::to_string(address) + " " + std::to_string(channel));
    const FakeParameter* p = kind(address);
    if (p == nullptr)
        return E_FAIL;
    if (value == nullptr || isSigned == nullptr)
        return E_POINTER;
    *value = p->defaultValue;
    *isSigned = p->isSigned;
    return S_OK;
}

// A scripted text wins over the number. Otherwise the decimal digits are widened one by one, which
// is valid because they are plain ASCII.
std::u16string FakeMemoryServer::textLocked(uint16_t address, int32_t value) const
{
    auto it = scripted_.find({ address, value });
    if (it != scripted_.end())
        return it->second;
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Unlike setValue, a value out of range is refused here, with *text set to null. On success the
// caller owns the string.
HRESULT FakeMemoryServer::getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text)
{
    std::lock_guard guard(lock_);
    record("getValueText " + std::to_string(address) + " " + std::to_string(channel) + " "
        + std::to_string(value));
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    const FakeParameter* p = kind(address);
    if (p == nullptr || value < p->min || value > p->max)
        return E_FAIL;
    const std::u16string s = textLocked(address, value);
    // COM rules apply to returned memory: the caller frees it with CoTaskMemFree. The extra unit
    // holds the terminator.
    auto* out = static_cast<char16_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
    if (out == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(char16_t));
    *text = out;
    return S_OK;
}

// The reverse of getValueText: scripted texts of this address are tried first and must match
// exactly, and their value is returned without a range check. After that only an optional minus
// and digits are accepted, so "-16" works for address 12, while "+5", "-" and an empty text fail.
HRESULT FakeMemoryServer::getValueFromText(
    uint16_t address, uint16_t channel, const char16_t* text, int32_t* value)
{
    std::lock_guard guard(lock_);
    record("getValueFromText " + std::to_string(address) + " " + std::to_string(channel) + " "
        + (text ? narrow(text) : std::string("null")));
    if (value == nullptr || text == nullptr)
        return E_POINTER;
    const FakeParameter* p = kind(address);
    if (p == nullptr)
        return E_FAIL;
    for (const auto& [k, scripted] : scripted_)
        if (k.first == address && scripted == text) {
            *value = k.second;
            return S_OK;
        }
    // A plain decimal integer within the range.
    const char16_t* c = text;
    const bool negative = *c == u'-';
    if (negative)
        ++c;
    if (*c == 0)
        return E_FAIL;
    int64_t v = 0;
    for (; *c != 0; ++c) {
        // The limit is tested before the next digit is added, so v stays at or below 10000009 and
        // cannot overflow however long the text is.
        if (*c < u'0' || *c > u'9' || v > 1000000)
            return E_FAIL;
        v = v * 10 + (*c - u'0');
    }
    if (negative)
        v = -v;
    if (v < p->min || v > p->max)
        return E_FAIL;
    *value = int32_t(v);
    return S_OK;
}

// Neither address nor channel is checked. Each registration takes its own reference, including
// repeated ones for the same observer.
HRESULT FakeMemoryServer::addObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    std::lock_guard guard(lock_);
    record("addObserver " + std::to_string(address) + " " + std::to_string(channel));
    if (observer == nullptr)
        return E_POINTER;
    observer->AddRef();
    observers_[key(address, channel)].push_back(observer);
    return S_OK;
}

// Removes one registration and its reference, so an observer added twice needs two calls. An
// emptied list stays in the map: E_FAIL means nothing was ever added for this key, while an
// observer not found in an existing list still gives S_OK.
HRESULT FakeMemoryServer::removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    std::lock_guard guard(lock_);
    record("removeObserver " + std::to_string(address) + " " + std::to_string(channel));
    auto it = observers_.find(key(address, channel));
    if (it == observers_.end())
        return E_FAIL;
    auto found = std::find(it->second.begin(), it->second.end(), observer);
    if (found != it->second.end()) {
        it->second.erase(found);
        observer->Release();
    }
    return S_OK;
}

HRESULT FakeMemoryServer::openDevice()
{
    std::lock_guard guard(lock_);
    record("openDevice");
    open_ = true;
    // Not reset by closeDevice: the meter calls and sendCommand need the device to have been
    // opened once, not to be open now.
    everOpened_ = true;
    return S_OK;
}

HRESULT FakeMemoryServer::closeDevice()
{
    std::lock_guard guard(lock_);
    record("closeDevice");
    open_ = false;
    return S_OK;
}

// Open is 0 (S_OK) and closed is 1 (S_FALSE). Both count as success for SUCCEEDED, so compare with
// S_OK. The query is not journalled.
HRESULT FakeMemoryServer::isDeviceOpen()
{
    std::lock_guard guard(lock_);
    return open_ ? 0 : 1;
}

// No reference is taken, unlike addObserver, so the observer has to stay alive until it is
// removed. The same goes for status observers.
HRESULT FakeMemoryServer::addMeterObserver(IMeterObserver* observer)
{
    std::lock_guard guard(lock_);
    record("addMeterObserver");
    meterObservers_.push_back(observer);
    return S_OK;
}

HRESULT FakeMemoryServer::removeMeterObserver(IMeterObserver* observer)
{
    std::lock_guard guard(lock_);
    record("removeMeterObserver");
    meterObservers_.erase(
        std::remove(meterObservers_.begin(), meterObservers_.end(), observer), meterObservers_.end());
    return S_OK;
}

HRESULT FakeMemoryServer::stopMeters()
{
    std::lock_guard guard(lock_);
    record("stopMeters");
    return everOpened_ ? S_OK : E_FAIL;
}

// Only the return value depends on the device; injectMeters delivers whether or not meters were
// started.
HRESULT FakeMemoryServer::startMeters()
{
    std::lock_guard guard(lock_);
    record("startMeters");
    return everOpened_ ? S_OK : E_FAIL;
}

HRESULT FakeMemoryServer::sendCommand(uint32_t type, const void*, int32_t length)
{
    std::lock_guard guard(lock_);
    record("sendCommand " + std::to_string(type) + " " + std::to_string(length));
    return everOpened_ ? S_OK : E_FAIL;
}

HRESULT FakeMemoryServer::addStatusObserver(IStatusObserver* observer)
{
    std::lock_guard guard(lock_);
    record("addStatusObserver");
    statusObservers_.push_back(observer);
    return S_OK;
}

HRESULT FakeMemoryServer::removeStatusObserver(IStatusObserver* observer)
{
    std::lock_guard guard(lock_);
    record("removeStatusObserver");
    std::erase(statusObservers_, observer);
    return S_OK;
}

std::vector<IStatusObserver*> FakeMemoryServer::statusObservers() const
{
    std::lock_guard guard(lock_);
    return statusObservers_;
}

// Returns before the observers are called. The job reads the list when it runs, so observers added
// in the meantime are included, and one removed by an earlier callback is skipped.
void FakeMemoryServer::injectStatus(uint32_t type, int32_t value)
{
    runOnServerThread([this, type, value] {
        const std::vector<IStatusObserver*> list = statusObservers_;
        for (IStatusObserver* observer : list)
            if (std::find(statusObservers_.begin(), statusObservers_.end(), observer)
                != statusObservers_.end())
                observer->onStatusChanged(type, nullptr, value);
    });
}

HRESULT FakeMemoryServer::getSampleRate(int32_t* rate)
{
    if (rate == nullptr)
        return E_POINTER;
    *rate = sampleRate_.load();
    return S_OK;
}

// Works in both directions: getValueText returns this text for the value, and getValueFromText
// turns the text back into the value. A second call for the same pair replaces the first.
void FakeMemoryServer::scriptText(uint16_t address, int32_t value, std::u16string text)
{
    std::lock_guard guard(lock_);
    scripted_[{ address, value }] = std::move(text);
}

// Clamps, stores and notifies as setValue does, but on the server thread and without a journal
// line. An unknown address or channel is dropped silently.
void FakeMemoryServer::injectDeviceChange(uint16_t address, uint16_t channel, int32_t value)
{
    runOnServerThread([this, address, channel, value] {
        const FakeParameter* p = kind(address);
        if (p == nullptr || channel >= p->channels)
            return;
        const int32_t stored = std::clamp(value, p->min, p->max);
        values_[key(address, channel)] = stored;
        notifyLocked(address, channel, stored);
    });
}

// The job owns the values, so the pointer passed to onMeterValues is valid only during the
// callback.
void FakeMemoryServer::injectMeters(std::vector<int32_t> values)
{
    runOnServerThread([this, values = std::move(values)] {
        const std::vector<IMeterObserver*> list = meterObservers_;
        for (IMeterObserver* observer : list)
            if (std::find(meterObservers_.begin(), meterObservers_.end(), observer) != meterObservers_.end())
                observer->onMeterValues(values.data(), uint32_t(values.size()));
    });
}

// Jobs run one at a time in the order queued, with lock_ held, so they may use the server's state
// directly.
void FakeMemoryServer::runOnServerThread(std::function<void()> job)
{
    {
        std::lock_guard guard(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    jobsWake_.notify_all();
}

// The queue alone is not enough: a job is taken off before it runs, so running_ covers that gap.
// Returns false on timeout. Called from inside a job it can only time out, since that job still
// counts as running.
bool FakeMemoryServer::waitIdle(int timeoutMs)
{
    std::unique_lock guard(jobsLock_);
    return jobsDone_.wait_for(
        guard, std::chrono::milliseconds(timeoutMs), [this] { return jobs_.empty() && running_ == 0; });
}

bool FakeMemoryServer::onServerThread() const
{
    return std::this_thread::get_id() == threadId_.load();
}

void FakeMemoryServer::worker()
{
    threadId_.store(std::this_thread::get_id());
    std::unique_lock guard(jobsLock_);
    for (;;) {
        jobsWake_.wait(guard, [this] { return stop_ || !jobs_.empty(); });
        // Stops only when the queue is empty, so jobs queued before the destructor ran are still
        // carried out.
        if (jobs_.empty() && stop_)
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        // jobsLock_ is let go before lock_ is taken. A callback holding lock_ may queue another
        // job, and holding both here in the opposite order could deadlock.
        guard.unlock();
        {
            std::lock_guard server(lock_);
            job();
        }
        guard.lock();
        --running_;
        jobsDone_.notify_all();
    }
}

std::vector<std::string> FakeMemoryServer::journal() const
{
    std::lock_guard guard(lock_);
    return journal_;
}

// Returns the lines and leaves the journal empty under one lock, so no line recorded in between is
// lost.
std::vector<std::string> FakeMemoryServer::takeJournal()
{
    std::lock_guard guard(lock_);
    return std::exchange(journal_, {});
}

// Matches the start of the line only. "getValue" also finds getValueText and getValueFromText
// lines; add the space, as in "getValue ", to get just the one call.
std::vector<std::string> FakeMemoryServer::journalOf(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& line : journal())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// Counts registrations, not distinct observers: one observer on three keys counts as three.
int FakeMemoryServer::memObserverCount() const
{
    std::lock_guard guard(lock_);
    int n = 0;
    for (const auto& [k, list] : observers_)
        n += int(list.size());
    return n;
}

int FakeMemoryServer::meterObserverCount() const
{
    std::lock_guard guard(lock_);
    return int(meterObservers_.size());
}

// Reads like getValue but leaves no journal line, so checking a value does not disturb the record.
// An unknown address gives 0, and the channel is not checked.
int32_t FakeMemoryServer::peek(uint16_t address, uint16_t channel) const
{
    std::lock_guard guard(lock_);
    const FakeParameter* p = kind(address);
    if (p == nullptr)
        return 0;
    auto it = values_.find(key(address, channel));
    return it != values_.end() ? it->second : p->defaultValue;
}

} // namespace qb::testhost
