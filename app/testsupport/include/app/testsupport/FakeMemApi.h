// A recording fake of the memory server as its clients see it: one object with both client
// interfaces (IQBMemAPI and IModelService, one reference count), a parameter store with
// ranges, defaults and value texts, observer registries, scripted failures, and a "device"
// thread of its own that changes values and reports status and meters the way the server's
// receive and driver threads do. No Qt: the host extension's tests may use it too.
//
// Like the server, it calls memory observers with its lock held (a recursive mutex, so an
// observer may call back into it), on the thread that changed the value: synchronously inside
// setValue, or on the device thread. removeObserver takes the same lock, so once it returns no
// call into that observer is in progress.
//
// The test owns the object (on the stack or in a unique_ptr): Release never deletes it;
// references() tells how many a client holds.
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

class FakeMemApi final : public IQBMemAPI, public IModelService {
public:
    FakeMemApi();
    ~FakeMemApi(); // finishes the device thread's jobs and joins it
    FakeMemApi(const FakeMemApi&) = delete;
    FakeMemApi& operator=(const FakeMemApi&) = delete;

    // --- IUnknown, shared by both interfaces: IID_IUnknown, IID_IQBMemAPI, IID_IModelService.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // --- IQBMemAPI
    HRESULT initialize() override;
    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned) override;
    HRESULT getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel) override;
    HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) override;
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
    HRESULT stopMeters() override;
    HRESULT startMeters() override;
    HRESULT sendCommand(uint32_t type, const void* payload, int32_t length) override;
    HRESULT addStatusObserver(IStatusObserver* observer) override;
    HRESULT removeStatusObserver(IStatusObserver* observer) override;
    HRESULT getSampleRate(int32_t* rate) override;
    HRESULT isDeviceConnected() override;
    HRESULT queueCommand(uint32_t type, const void* payload, int32_t length, bool batch) override;

    // --- Set-up (any thread; not while the device thread changes the same thing).
    // Range of an address (default 0..127, unsigned); writes clamp to it.
    void setRange(uint16_t address, int32_t min, int32_t max, bool isSigned = false);
    void setDefault(uint16_t address, int32_t value); // default 0
    // Stores a value without notifying anyone (the image as the device left it).
    void setStoredValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index = 0);
    // Value texts: nullopt gives a null text. Default: the value in decimal.
    using TextFormatter = std::function<std::optional<std::u16string>(uint16_t address, int32_t value)>;
    void setTextFormatter(TextFormatter formatter);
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
    int observerCount(uint16_t address, uint16_t channel) const; // registrations of the key
    int observerCount() const; // all memory-observer registrations
    int statusObserverCount() const;
    int meterObserverCount() const;
    int32_t storedValue(uint16_t address, uint16_t channel, uint16_t index = 0) const;

    // --- The device thread (one thread; jobs run in the order queued; each returns at once).
    // The device changed a value: stored and its observers called, as the receive thread does.
    void changeFromDevice(uint16_t address, uint16_t channel, int32_t value);
    // A status report without data (types 0, 2 and 3) to every status observer.
    void statusFromDevice(uint32_t type, int32_t value);
    // The firmware versions (status type 1): three texts, any of them null.
    void versionsFromDevice(std::array<std::optional<std::u16string>, 3> versions);
    void metersFromDevice(std::vector<int32_t> values);
    void runOnDeviceThread(std::function<void()> job);
    // Waits until every queued job has run; false after timeoutMs.
    bool waitForDeviceThread(int timeoutMs = 10000);
    std::thread::id deviceThreadId() const;

private:
    using Key = std::tuple<uint16_t, uint16_t, uint16_t>; // address, channel, index
    struct Range {
        int32_t min = 0;
        int32_t max = 127;
        bool isSigned = false;
    };

    // Records the call; true when the op is scripted to fail (result in *failure).
    bool enter(const std::string& op, std::vector<std::int64_t> args, HRESULT* failure,
        std::vector<std::uint8_t> bytes = {});
    Range rangeOf(uint16_t address) const;
    std::optional<std::u16string> textOf(uint16_t address, int32_t value) const;
    // Stores the clamped value and, when it changed, calls the key's observers. Lock held.
    void store(uint16_t address, uint16_t channel, uint16_t index, int32_t value);
    void deviceLoop();

    mutable std::recursive_mutex lock_;
    std::atomic<ULONG> refs_ { 0 };
    std::vector<FakeMemCall> calls_;
    std::map<std::string, HRESULT> failures_;
    std::map<uint16_t, Range> ranges_;
    std::map<uint16_t, int32_t> defaults_;
    std::map<Key, int32_t> values_;
    TextFormatter formatter_;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<IMemObserver*>> observers_;
    std::vector<IStatusObserver*> statusObservers_;
    std::vector<IMeterObserver*> meterObservers_;
    std::vector<uint8_t> scene_;
    bool open_ = false;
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
