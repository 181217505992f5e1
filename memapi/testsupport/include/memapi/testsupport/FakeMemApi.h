// A recording fake of the memory server as its clients see it: one object with both client
// interfaces (IQBMemAPI and IModelService, one reference count), a parameter store with
// ranges, defaults, channel counts and value texts, observer registries, scripted failures,
// a list of every call, and a "device" thread of its own that changes values and reports
// status and meters the way the server's receive and driver threads do. No Qt.
//
// Where the real server's clients rely on it, it answers as the server does (the conformance
// table of the memory server's tests runs against both): addresses from 163 are refused, a
// new object holds the defaults, writes clamp into the range, texts come from the task
// allocator and parse back, a value outside the range has no text, memory observers hold a
// reference, meter observers none, meters cannot start before the device was opened, a write
// to every channel reaches each instance, scene and data blobs the server would refuse are
// refused, a strip whose morphed parameter was moved by hand reads as morph-edited until its
// morph position is written again, and effects insert only on the four inputs, a kind once
// per input (units never run short: script checkEffectResource with fail() for that).
//
// Like the server, it calls memory observers with its lock held (a recursive mutex, so an
// observer may call back into it), on the thread that changed the value: synchronously inside
// setValue, or on the device thread. removeObserver takes the same lock, so once it returns no
// call into that observer is in progress.
//
// Ownership: an object the test makes itself (on the stack or in a unique_ptr) is never
// deleted by Release; references() tells how many a client holds. create() makes a COM object
// with one reference, which the last Release deletes together with the registrations left.
#pragma once

#include "memapi/IQBMemAPI.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qb::test {

// One call into the fake: its name (the operation's, e.g. "setValue"), its integer arguments
// in order, and the bytes of a blob, text or command payload.
struct FakeMemCall {
    std::string op;
    std::vector<std::int64_t> args;
    std::vector<std::uint8_t> bytes;
};

// A scene blob of `size` bytes (at least 64; fewer give 64) that the memory server takes:
// an empty format chunk and a data chunk of bytes that depend on seed, so it loads nothing.
std::vector<std::uint8_t> loadableSceneBlob(int seed, std::size_t size);

// One parameter of the fake's table.
struct FakeParameter {
    uint16_t address;
    int32_t min;
    int32_t max;
    int32_t isSigned;
    int32_t defaultValue;
    uint16_t channels; // instances
};

// A few rows that the real server's table has too (the conformance table checks them): a
// signed pan, and channel-strip effect parameters of the four strips.
const std::vector<FakeParameter>& fakeParameterTable();

class FakeMemApi final : public IQBMemAPI, public IModelService {
public:
    // The write flag that counts as a change even when the value stays.
    static constexpr uint16_t kForce = 4;

    // Every address below 163 exists: those of the table with their own range, default and
    // channels; the others 0..127, default 0, any channel.
    FakeMemApi();
    explicit FakeMemApi(const std::vector<FakeParameter>& table);
    ~FakeMemApi(); // finishes the device thread's jobs and joins it
    FakeMemApi(const FakeMemApi&) = delete;
    FakeMemApi& operator=(const FakeMemApi&) = delete;

    // A heap object with one reference; the last Release deletes it.
    static FakeMemApi* create(const std::vector<FakeParameter>& table = fakeParameterTable());
    // Fakes alive in the process.
    static int liveCount();

    // --- IUnknown, shared by both interfaces: IID_IUnknown, IID_IQBMemAPI, IID_IModelService.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // --- IQBMemAPI
    HRESULT initialize() override;
    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    // Clamps into the range and calls the key's observers when the value changed (or the flags
    // hold kForce).
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned) override;
    HRESULT getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel) override;
    // A scripted text, else the formatter's, else the value in decimal.
    HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) override;
    // A scripted text's value, else a decimal integer within the range.
    HRESULT getValueFromText(
        uint16_t address, uint16_t channel, const char16_t* text, int32_t* value) override;
    HRESULT getCurrentScene(uint8_t** blob, uint32_t* size, bool omitMaster) override;
    HRESULT setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode) override;
    HRESULT getMorphingTable(uint8_t** blob, uint32_t* size) override;
    // Recorded with the record count as its argument and the records, end record included,
    // as its bytes; the image is not changed.
    HRESULT setMorphingTable(const MorphTableRecord* records) override;
    HRESULT reserved() override;
    HRESULT addObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT isModified() override;
    HRESULT isMorphEdited(uint16_t channel) override;
    HRESULT openDevice() override;
    HRESULT closeDevice() override;
    HRESULT isDeviceOpen() override;
    HRESULT clearModified() override;
    HRESULT setAllData(const uint8_t* blob, uint32_t size) override;
    HRESULT setValueAllChannels(uint16_t address, int32_t value, bool send) override;
    HRESULT setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send) override;
    HRESULT getPartialScene(uint8_t** blob, uint32_t* size) override;
    HRESULT getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValueList(const ParamValueEntry* entries, uint16_t count) override;
    HRESULT setValueImmediate(
        uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags) override;
    HRESULT insertEffect(int32_t type, uint16_t channel, uint8_t insertPoint) override;
    HRESULT removeEffect(int32_t type, uint16_t channel) override;
    HRESULT checkEffectResource(uint16_t kind, uint16_t channel) override;

    // --- IModelService (openDevice and closeDevice are shared with IQBMemAPI)
    HRESULT addMeterObserver(IMeterObserver* observer) override;
    HRESULT removeMeterObserver(IMeterObserver* observer) override;
    // Both E_FAIL before the first openDevice.
    HRESULT stopMeters() override;
    HRESULT startMeters() override;
    HRESULT sendCommand(uint32_t type, const void* payload, int32_t length) override;
    HRESULT addStatusObserver(IStatusObserver* observer) override;
    HRESULT removeStatusObserver(IStatusObserver* observer) override;
    HRESULT getSampleRate(int32_t* rate) override;
    HRESULT isDeviceConnected() override;
    HRESULT queueCommand(uint32_t type, const void* payload, int32_t length, bool batch) override;

    // --- Set-up (any thread; not while the device thread changes the same thing).
    // Range of an address; writes clamp to it.
    void setRange(uint16_t address, int32_t min, int32_t max, bool isSigned = false);
    void setDefault(uint16_t address, int32_t value);
    // Stores a value without notifying anyone (the image as the device left it).
    void setStoredValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index = 0);
    // Value texts: nullopt gives a null text.
    using TextFormatter = std::function<std::optional<std::u16string>(uint16_t address, int32_t value)>;
    void setTextFormatter(TextFormatter formatter);
    // Text of (address, value) from now on, and its parse back.
    void scriptText(uint16_t address, int32_t value, std::u16string text);
    // Every later call of `op` returns `result` and changes nothing (out-values untouched).
    void fail(const std::string& op, HRESULT result = E_FAIL);
    void clearFailures();
    void setSampleRate(int32_t hz) { sampleRate_ = hz; }
    void setConnected(bool connected) { connected_ = connected; }
    void setScene(std::vector<uint8_t> blob); // what getCurrentScene returns

    // --- What happened.
    ULONG references() const { return refs_; }
    std::vector<FakeMemCall> calls() const;
    std::vector<std::string> callNames() const;
    void clearCalls();
    // Puts a call of the test's own (another double's) into the list, in order with the
    // fake's own calls.
    void note(std::string op, std::vector<std::int64_t> args = {}, std::vector<std::uint8_t> bytes = {});
    // The calls as text, one line each: the name and the integer arguments, except
    // "getValue A C" and "getInitialValue A C" (no index), "setValue A C V" with " send" when
    // sent (index and flags only in calls()), and "getValueFromText A C TEXT" (TEXT in ASCII,
    // "null" for none).
    std::vector<std::string> journal() const;
    // The journal's lines that start with prefix.
    std::vector<std::string> journalOf(const std::string& prefix) const;
    // The journal, and the calls cleared.
    std::vector<std::string> takeJournal();
    int observerCount(uint16_t address, uint16_t channel) const; // registrations of the key
    int observerCount() const; // all memory-observer registrations
    int statusObserverCount() const;
    // The status observers registered now (a test calls them as the device would).
    std::vector<IStatusObserver*> statusObservers() const;
    int meterObserverCount() const;
    // The value held now (the default when never written).
    int32_t storedValue(uint16_t address, uint16_t channel, uint16_t index = 0) const;

    // --- The device thread (one thread; jobs run in the order queued with the fake's lock
    // held, as the server's callbacks do; each call returns at once).
    // The device changed a value: clamped, stored and its observers called, as the receive
    // thread does; force: also when the value stays (the device's write carried the flag).
    void changeFromDevice(uint16_t address, uint16_t channel, int32_t value, bool force = false);
    // A status report without data (types 0, 2 and 3) to every status observer.
    void statusFromDevice(uint32_t type, int32_t value);
    // The firmware versions (status type 1): three texts, any of them null.
    void versionsFromDevice(std::array<std::optional<std::u16string>, 3> versions);
    void metersFromDevice(std::vector<int32_t> values);
    // The device changes a value just after a client's next getValue of (address, channel)
    // off the device thread has read it: that call answers the value before, and returns once
    // the device thread has stored the change and called the observers (so that read must not
    // come from an observer call, which holds the fake's lock).
    void changeFromDeviceAfterNextRead(uint16_t address, uint16_t channel, int32_t value);
    void runOnDeviceThread(std::function<void()> job);
    // Waits until every queued job has run; false after timeoutMs.
    bool waitForDeviceThread(int timeoutMs = 10000);
    bool onDeviceThread() const;

private:
    using Key = std::tuple<uint16_t, uint16_t, uint16_t>; // address, channel, index
    struct Kind {
        int32_t min = 0;
        int32_t max = 127;
        bool isSigned = false;
        int32_t defaultValue = 0;
        uint16_t channels = 0; // 0: any
    };

    // Records the call; true when the op is scripted to fail (result in *failure).
    bool enter(const std::string& op, std::vector<std::int64_t> args, HRESULT* failure,
        std::vector<std::uint8_t> bytes = {});
    // The address's kind; null from 163 on. Lock held.
    const Kind* kindOf(uint16_t address) const;
    // Whether (address, channel) exists. Lock held.
    bool exists(uint16_t address, uint16_t channel) const;
    int32_t valueOf(uint16_t address, uint16_t channel, uint16_t index) const; // lock held
    std::optional<std::u16string> textOf(uint16_t address, int32_t value) const; // lock held
    // Stores the clamped value and, when it changed or flags hold kForce, calls the key's
    // observers. Lock held.
    void store(uint16_t address, uint16_t channel, uint16_t index, int32_t value, uint16_t flags = 0);
    HRESULT copyScene(uint8_t** blob, uint32_t* size);
    void deviceLoop();

    mutable std::recursive_mutex lock_;
    bool owned_ = false; // made by create(): Release deletes it
    std::atomic<ULONG> refs_ { 0 };
    std::vector<FakeMemCall> calls_;
    std::map<std::string, HRESULT> failures_;
    std::map<uint16_t, Kind> kinds_;
    std::map<Key, int32_t> values_;
    TextFormatter formatter_;
    std::map<std::pair<uint16_t, int32_t>, std::u16string> scripted_;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<IMemObserver*>> observers_;
    std::map<std::pair<uint16_t, uint16_t>, int32_t> changesAfterRead_;
    std::vector<IStatusObserver*> statusObservers_;
    std::vector<IMeterObserver*> meterObservers_;
    std::vector<uint8_t> scene_; // loadableSceneBlob(0, 64) until set
    std::set<uint16_t> morphEdited_; // strips whose morphed parameters were moved by hand
    std::set<std::pair<uint16_t, int32_t>> effects_; // (channel, kind) inserted
    bool open_ = false;
    bool everOpened_ = false;
    bool modified_ = false;
    std::atomic<int32_t> sampleRate_ { 48000 };
    std::atomic<bool> connected_ { true };

    std::mutex jobsLock_;
    std::condition_variable jobsChanged_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread device_;
};

} // namespace qb::test
