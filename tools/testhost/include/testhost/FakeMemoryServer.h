#pragma once
// A memory-server object for plug-in tests: the IQBMemAPI and IModelService parts that the
// device link calls, over a small parameter table, with a journal of every call, scripted
// texts and a thread of its own that plays the server's receive thread (device changes and
// meter messages). It behaves as the real server does where the device link relies on it;
// the conformance table of the test host's tests runs against both.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "memapi/IQBMemAPI.h"

namespace qb::testhost {

// One parameter kind of the fake's table.
struct FakeParameter {
    uint16_t address;
    int32_t min;
    int32_t max;
    int32_t isSigned;
    int32_t defaultValue;
    uint16_t channels; // instances
};

// A few rows that the real server's table has too (the conformance table checks them).
const std::vector<FakeParameter>& fakeParameterTable();

class FakeMemoryServer final : public IQBMemAPI, public IModelService {
public:
    // Count 1. Every address below 163 exists; those of the table with their own range and
    // default, the others as 0..127 (default 0, one channel).
    explicit FakeMemoryServer(std::vector<FakeParameter> table = fakeParameterTable());

    // IUnknown (both parts share one count)
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IQBMemAPI: what the device link calls; everything else answers E_NOTIMPL.
    HRESULT initialize() override { return S_OK; }
    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    // Clamps into the range, notifies the observers of (address, channel) on the calling
    // thread with the lock held, and records the write as sent when send is set.
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned) override;
    HRESULT getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel) override;
    // A scripted text when one is set for (address, value), else the value as "%d"; the text
    // comes from the process's task allocator.
    HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) override;
    // A scripted text's value, else a decimal integer within the range.
    HRESULT getValueFromText(
        uint16_t address, uint16_t channel, const char16_t* text, int32_t* value) override;
    HRESULT getCurrentScene(uint8_t**, uint32_t*, bool) override { return E_NOTIMPL; }
    HRESULT setCurrentScene(const uint8_t*, uint32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT getMorphingTable(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT setMorphingTable(const MorphTableRecord*) override { return E_NOTIMPL; }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT addObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT isModified() override { return E_NOTIMPL; }
    HRESULT isMorphEdited(uint16_t) override { return E_NOTIMPL; }
    HRESULT openDevice() override;
    HRESULT closeDevice() override;
    HRESULT isDeviceOpen() override;
    HRESULT clearModified() override { return E_NOTIMPL; }
    HRESULT setAllData(const uint8_t*, uint32_t) override { return E_NOTIMPL; }
    HRESULT setValueAllChannels(uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send) override
    {
        return setValue(address, channel, value, 0, 0, send);
    }
    HRESULT getPartialScene(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT getInitialValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueList(const ParamValueEntry*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueImmediate(uint16_t, uint16_t, int32_t, uint16_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT insertEffect(int32_t, uint16_t, uint8_t) override { return E_NOTIMPL; }
    HRESULT removeEffect(int32_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT checkEffectResource(uint16_t, uint16_t) override { return E_NOTIMPL; }

    // IModelService: meter observers are not counted (as with the real server).
    HRESULT addMeterObserver(IMeterObserver* observer) override;
    HRESULT removeMeterObserver(IMeterObserver* observer) override;
    HRESULT stopMeters() override;
    // E_FAIL before the first openDevice.
    HRESULT startMeters() override;
    // Recorded as "sendCommand TYPE LENGTH"; E_FAIL before the first openDevice.
    HRESULT sendCommand(uint32_t type, const void* payload, int32_t length) override;
    // Status observers are not counted (as with the real server); recorded.
    HRESULT addStatusObserver(IStatusObserver* observer) override;
    HRESULT removeStatusObserver(IStatusObserver* observer) override;
    HRESULT getSampleRate(int32_t* rate) override;
    HRESULT isDeviceConnected() override { return S_OK; }
    HRESULT queueCommand(uint32_t, const void*, int32_t, bool) override { return E_NOTIMPL; }

    // ---- scripting and inspection [any-thread] ----

    // Text of (address, value) from now on (and its parse back).
    void scriptText(uint16_t address, int32_t value, std::u16string text);
    // A device change as the receive thread reports it: written and notified on the server's
    // own thread. Returns at once; waitIdle() waits for it.
    void injectDeviceChange(uint16_t address, uint16_t channel, int32_t value);
    // One meter message on the server's own thread.
    void injectMeters(std::vector<int32_t> values);
    // One status report (IStatusObserver type and value) on the server's own thread.
    void injectStatus(uint32_t type, int32_t value);
    // The status observers registered now.
    std::vector<IStatusObserver*> statusObservers() const;
    // Runs job on the server's own thread (with the lock held, as callbacks are).
    void runOnServerThread(std::function<void()> job);
    // Until every job handed to the server's thread has run; false after the deadline.
    bool waitIdle(int timeoutMs = 10000);
    bool onServerThread() const;

    // The journal: one line per call the device link made ("getValue 28 0",
    // "setValue 28 0 5 send", "addObserver 28 0", "removeMeterObserver" ...).
    std::vector<std::string> journal() const;
    std::vector<std::string> takeJournal();
    // Journal lines that start with prefix.
    std::vector<std::string> journalOf(const std::string& prefix) const;
    // Registrations now in place: memory observers (all keys) and meter observers.
    int memObserverCount() const;
    int meterObserverCount() const;
    // The value now held, without a journal line.
    int32_t peek(uint16_t address, uint16_t channel) const;
    void setSampleRate(int32_t rate) { sampleRate_ = rate; }

    // The number of fake servers alive in the process.
    static int liveCount();

private:
    ~FakeMemoryServer();
    const FakeParameter* kind(uint16_t address) const;
    void record(std::string line);
    void notifyLocked(uint16_t address, uint16_t channel, int32_t value);
    std::u16string textLocked(uint16_t address, int32_t value) const;
    void worker();

    std::atomic<ULONG> refs_ { 1 };
    std::vector<FakeParameter> table_;
    FakeParameter generic_ {};
    mutable std::recursive_mutex lock_;
    std::map<uint32_t, int32_t> values_;
    std::map<uint32_t, std::vector<IMemObserver*>> observers_;
    std::vector<IMeterObserver*> meterObservers_;
    std::vector<IStatusObserver*> statusObservers_;
    std::map<std::pair<uint16_t, int32_t>, std::u16string> scripted_;
    std::vector<std::string> journal_;
    bool open_ = false;
    bool everOpened_ = false;
    std::atomic<int32_t> sampleRate_ { 48000 };

    std::mutex jobsLock_;
    std::condition_variable jobsWake_;
    std::condition_variable jobsDone_;
    std::deque<std::function<void()>> jobs_;
    int running_ = 0;
    bool stop_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_ {};
};

} // namespace qb::testhost
