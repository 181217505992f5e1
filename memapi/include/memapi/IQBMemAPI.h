// The memory server's client interfaces: what the mixer application, the effect plug-ins
// and the host extension compile against. The server is created in process with
// CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, ...);
// QueryInterface on that object for IID_IModelService gives its device interface, which
// shares the object's reference count.
//
// Results are HRESULTs: S_OK (0) is success, negative is failure. Operations named is...
// answer 0 for yes and 1 for no. Texts are UTF-16. Texts, blobs and arrays that the server
// returns are allocated with CoTaskMemAlloc and freed by the caller with CoTaskMemFree;
// texts and arrays passed to callbacks belong to the server and live only during the call.
//
// Parameters are named by a 16-bit address (0..162, the server's parameter table) and a
// 16-bit channel (the instance of the parameter's block); array parameters also take an
// element index. Write flags: 1 clamp, 2 relative, 4 force (interface writes always clamp).
//
// Threads: every operation may be called from any thread. The object's lock is re-entrant
// per thread, so an IMemObserver callback may read values and texts and add or remove memory
// observers through the same object (a registration removed during a notification is not
// called afterwards); it must never wait for another thread that needs the lock.
#pragma once

#include <cstdint>

#include "com/com.h"

// {7EB39A47-B511-479A-8B0C-A92FD5FA2C23}: the one class of the server module.
inline constexpr CLSID CLSID_MemAPI
    = { 0x7EB39A47, 0xB511, 0x479A, { 0x8B, 0x0C, 0xA9, 0x2F, 0xD5, 0xFA, 0x2C, 0x23 } };
// {1F12DB7C-61F4-497B-9FB6-9ADCD452AF92}
inline constexpr IID IID_IQBMemAPI
    = { 0x1F12DB7C, 0x61F4, 0x497B, { 0x9F, 0xB6, 0x9A, 0xDC, 0xD4, 0x52, 0xAF, 0x92 } };
// {9E0E4F0A-22A5-4829-A00F-5C777A275A15}
inline constexpr IID IID_IMemObserver
    = { 0x9E0E4F0A, 0x22A5, 0x4829, { 0xA0, 0x0F, 0x5C, 0x77, 0x7A, 0x27, 0x5A, 0x15 } };
// {5EDE797F-A11C-472B-B250-120504EF929F}
inline constexpr IID IID_IModelService
    = { 0x5EDE797F, 0xA11C, 0x472B, { 0xB2, 0x50, 0x12, 0x05, 0x04, 0xEF, 0x92, 0x9F } };
// {61093449-957F-456D-9E0D-961CD0F7A36D}
inline constexpr IID IID_IMeterObserver
    = { 0x61093449, 0x957F, 0x456D, { 0x9E, 0x0D, 0x96, 0x1C, 0xD0, 0xF7, 0xA3, 0x6D } };
// {BED53EDC-5697-4904-BF28-98BB3AA29CA6}
inline constexpr IID IID_IStatusObserver
    = { 0xBED53EDC, 0x5697, 0x4904, { 0xBF, 0x28, 0x98, 0xBB, 0x3A, 0xA2, 0x9C, 0xA6 } };

// One write of IQBMemAPI::setValueList (12 bytes, naturally aligned).
struct ParamValueEntry {
    uint16_t address; // 0..162
    uint16_t channel; // instance of the parameter's block
    int32_t value;
    uint16_t index; // element index of an array parameter, else ignored
    uint16_t flags; // write flags; clamp is always added
};
static_assert(sizeof(ParamValueEntry) == 12, "shared record layout");

// Payload of the parameter and effect commands of IModelService::sendCommand/queueCommand
// (12 bytes with padding). Effect commands use channel, value = effect type and
// flags = insert point; their address is not read.
struct ParamCommandData {
    uint16_t address;
    uint16_t channel; // 0xFFFF: every instance of the parameter's group
    int32_t value;
    uint16_t flags;
};
static_assert(sizeof(ParamCommandData) == 12, "shared record layout");

// Command types of IModelService::sendCommand/queueCommand (u32 at every interface).
enum MemCommandType : uint32_t {
    kCmdParamChange = 0, // payload ParamCommandData
    kCmdStore = 1, // status request, item 1: the device stores and answers with its status
    kCmdSceneBlob = 2, // payload: scene blob bytes, length = byte count
    kCmdDumpRequestScene = 3,
    kCmdMeterStart = 4,
    kCmdMeterStop = 5,
    kCmdStatusRequest = 6, // status request, item 2
    kCmdMorphBlob = 7, // payload: morph-table blob bytes, length = byte count
    kCmdDumpRequestMorph = 8,
    kCmdVersionRequest = 9,
    kCmdParamRequest = 10, // payload ParamCommandData (address, channel)
    kCmdText = 11, // payload: text bytes, length = byte count
    kCmdDumpRequestAll = 12,
    kCmdStatusCommand = 13, // no payload; the value (0..127) is the length argument
    kCmdEffectInsert = 14, // payload ParamCommandData: channel, value = effect type, flags = insert point
    kCmdEffectRemove = 15, // payload ParamCommandData: channel, value = effect type
    kCmdCount
};

// Channel value of a write that reaches every instance of the parameter's group.
inline constexpr uint16_t kMemAllChannels = 0xFFFF;

// One record of IQBMemAPI::setMorphingTable (12 bytes). The array ends with a record whose
// address is kMorphTableEnd; that record's value is the notify-only flag.
struct MorphTableRecord {
    uint16_t address; // parameter address; records of 163 and above are skipped
    uint16_t index; // element index
    int32_t value;
    uint16_t channel;
    uint16_t unused;
};
static_assert(sizeof(MorphTableRecord) == 12, "shared record layout");
inline constexpr uint16_t kMorphTableEnd = 0xFFFF;

// Types of IStatusObserver::onStatusChanged.
enum MemStatusType : uint32_t {
    kMemStatusWord = 0, // data null; value = the device's 21-bit status word
    kMemStatusVersions = 1, // data = const char16_t* const[3] (boot, main, sub; any may be null);
                            // value = the array's size in bytes
    kMemStatusPresence = 2, // data null; value 1 = a device is attached, 0 = none
    kMemStatusSampleRate = 3, // data null; value = sample rate in Hz
};

// Parameter-change callback. Runs on the thread that changed the value, with the server's
// lock held: a client thread inside a write (setValue and friends, scene and morph loads)
// or the server's receive thread for changes reported by the device. [any-thread, lock held]
class IMemObserver : public IUnknown {
public:
    // The parameter (address, channel) now holds value; text is its display text (for
    // MorphSystemName, address 65, the name itself with value 0). Result ignored.
    virtual HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t* text)
        = 0;

protected:
    ~IMemObserver() = default;
};

// Meter callback. Runs on the server's receive thread with the model service's lock held.
// [receive-thread]
class IMeterObserver : public IUnknown {
public:
    // The values of one meter message of the device, in the order sent (the device sends
    // 13-bit levels). Result ignored.
    virtual HRESULT onMeterValues(const int32_t* values, uint32_t count) = 0;

protected:
    ~IMeterObserver() = default;
};

// Status callback, with the model service's lock held. Types 0 and 1 come on the server's
// receive thread, types 2 and 3 on a thread of the USB driver. [receive-thread | driver-thread]
class IStatusObserver : public IUnknown {
public:
    // type: MemStatusType; data and value as described there. Result ignored.
    virtual HRESULT onStatusChanged(uint32_t type, const void* data, int32_t value) = 0;

protected:
    ~IStatusObserver() = default;
};

class IQBMemAPI : public IUnknown {
public:
    // Builds the memory images (device defaults) and the device link. Call once, first.
    // E_FAIL when that fails. Takes no lock.
    virtual HRESULT initialize() = 0;
    // Current value of (address, channel, element index). E_FAIL for no image, null out,
    // address >= 163, a channel outside the parameter's instances or a bad index.
    virtual HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) = 0;
    // Writes the image (clamped, plus the caller's flags), notifies the observers of every
    // changed element and, when send is true, queues the change for the device. E_FAIL for
    // no image, address >= 163 or a failed write. A refused command (device never opened)
    // still updates the image.
    virtual HRESULT setValue(
        uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags, bool send)
        = 0;
    // Range of the parameter's kind; isSigned 1 for the signed kinds. E_FAIL for address
    // >= 163, E_POINTER for a null out. No lock.
    virtual HRESULT getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned) = 0;
    // The parameter's default value (morph-controlled and reverb parameters take theirs
    // from a recomputed image). E_FAIL for address >= 163, E_POINTER for a null out.
    virtual HRESULT getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel)
        = 0;
    // Display text of a value (caller frees with CoTaskMemFree). E_POINTER for a null out,
    // E_FAIL for address >= 163 or a value outside the range, E_OUTOFMEMORY (*text null).
    virtual HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) = 0;
    // Value of a typed text in the device's notation ("2.00k", "INF", "L5"). E_POINTER for a
    // null out, E_FAIL for address >= 163 or a text that matches nothing (null text: E_POINTER).
    virtual HRESULT getValueFromText(uint16_t address, uint16_t channel, const char16_t* text, int32_t* value)
        = 0;
    // The scene as a "CurrentScene" blob (caller frees). omitMaster leaves out master level
    // and balance. E_FAIL, E_POINTER or E_OUTOFMEMORY (blob null, size 0) on failure.
    virtual HRESULT getCurrentScene(uint8_t** blob, uint32_t* size, bool omitMaster) = 0;
    // Loads a "CurrentScene" blob; sendMode 1 or 2 also sends it to the device (1 with the
    // store command). Clears the modified flag. E_FAIL when the blob is not accepted.
    virtual HRESULT setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode) = 0;
    // The morphing data as a "MorphingTable" blob (caller frees); failures as getCurrentScene.
    virtual HRESULT getMorphingTable(uint8_t** blob, uint32_t* size) = 0;
    // Writes morph-table records up to the kMorphTableEnd record and sends the morphing data.
    // E_POINTER for null records, E_FAIL otherwise on failure.
    virtual HRESULT setMorphingTable(const MorphTableRecord* records) = 0;
    // Always E_NOTIMPL.
    virtual HRESULT reserved() = 0;
    // Registers observer for (address, channel) with one reference; the same observer may be
    // registered several times and is then called as often. Observers of one key are called
    // in registration order.
    virtual HRESULT addObserver(uint16_t address, uint16_t channel, IMemObserver* observer) = 0;
    // Removes one registration and releases it. E_FAIL when nothing was ever registered for
    // the key; S_OK when the key is known but the observer is not. Notifications hold the
    // same lock, so no call reaches that registration after this returns.
    virtual HRESULT removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer) = 0;
    // 0 when a scene parameter changed since the last load, store or clear; 1 otherwise.
    virtual HRESULT isModified() = 0;
    // 0 when a compressor or EQ value of strip `channel` differs from its morph position;
    // 1 when none does; E_FAIL when the comparison cannot be made.
    virtual HRESULT isMorphEdited(uint16_t channel) = 0;
    // Attaches to the device. E_FAIL without a device link or device, and when the link is
    // not whole (see IModelService::openDevice). No lock.
    virtual HRESULT openDevice() = 0;
    // Detaches from the device; the object is closed afterwards whatever the result. No lock.
    virtual HRESULT closeDevice() = 0;
    // 0 while opened through this object and not closed since, 1 otherwise. No lock.
    virtual HRESULT isDeviceOpen() = 0;
    // Clears the modified flag; returns 0. No lock.
    virtual HRESULT clearModified() = 0;
    // Loads the "All" section of a blob without sending; S_OK or E_FAIL.
    virtual HRESULT setAllData(const uint8_t* blob, uint32_t size) = 0;
    // Writes value into every instance of a grouped parameter (the command names channel
    // 0xFFFF). E_FAIL for no image, address >= 163, a parameter outside a group or a failed
    // write.
    virtual HRESULT setValueAllChannels(uint16_t address, int32_t value, bool send) = 0;
    // setValue with element index 0 and flags 0 (clamped).
    virtual HRESULT setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send) = 0;
    // The reduced scene as a "CurrentScene" blob (caller frees); failures as getCurrentScene.
    virtual HRESULT getPartialScene(uint8_t** blob, uint32_t* size) = 0;
    // As getValue, from the image the object started with (the device defaults).
    virtual HRESULT getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) = 0;
    // setValue for each entry (failing entries skipped) and the changes queued as one batch,
    // so they leave in one write. E_POINTER for null entries; otherwise 0.
    virtual HRESULT setValueList(const ParamValueEntry* entries, uint16_t count) = 0;
    // setValue without queueing, then a blocking write of the change once the queue has
    // drained. E_FAIL when the image write fails; 0 otherwise (also when the device write
    // fails). Holds the lock during the wait.
    virtual HRESULT setValueImmediate(
        uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags)
        = 0;
    // Inserts effect type 0 (channel strip) or 1 (guitar) on input channel 0..3 at insert
    // point 0 (pre) or 1 (post) and tells the device. E_FAIL when refused.
    virtual HRESULT insertEffect(int32_t type, uint16_t channel, uint8_t insertPoint) = 0;
    // Removes effect type 0 or 1 from input channel 0..3. E_FAIL when refused.
    virtual HRESULT removeEffect(int32_t type, uint16_t channel) = 0;
    // Whether effect kind 0/1 fits on input channel 0..3: 0 fits; 0x10 sample rate too high
    // or already held; 0x100 not enough DSP units; 0x1000 fits only in place of the other
    // kind this channel holds; 1 any other refusal (paired channel for the guitar, unknown
    // kind, channel above 3). E_FAIL without an image.
    virtual HRESULT checkEffectResource(uint16_t kind, uint16_t channel) = 0;

protected:
    virtual ~IQBMemAPI() = default;
};

// The device side of the same object (QueryInterface, AddRef and Release act on the
// IQBMemAPI object). Observers registered here are not reference-counted: unregister them
// before deleting them.
//
// Threads of the callbacks: no observer may assume one. From initialize on, presence and
// rate reports (status types 2 and 3) come on threads of the USB driver; meter values and
// status types 0 and 1 come on the server's receive thread once the device sends; memory
// observers run on whichever thread changed the value (see IMemObserver). Meter and status
// callbacks hold the service's lock (re-entrant per thread): they may add or remove
// observers (one removed meanwhile is not called again), should only store or post what
// they receive, and must never wait for another thread that needs the lock. Releasing the
// last reference inside a callback is allowed; the object is then torn down on a thread of
// its own.
class IModelService : public IUnknown {
public:
    // Appends a meter observer (duplicates allowed, called once per registration). Returns 0.
    virtual HRESULT addMeterObserver(IMeterObserver* observer) = 0;
    // Removes every registration of observer; no call reaches it afterwards. Returns 0.
    virtual HRESULT removeMeterObserver(IMeterObserver* observer) = 0;
    // Sends the meter-stop request at once. E_FAIL before the first openDevice or when the
    // port refuses.
    virtual HRESULT stopMeters() = 0;
    // Queues the meter-start request. E_FAIL before the first openDevice.
    virtual HRESULT startMeters() = 0;
    // Device command `type` (0..15): type 13 goes out at once and carries `length` as its
    // one-byte value; every other type is queued. payload: ParamCommandData for 0, 10, 14
    // and 15; `length` bytes for the blobs and texts (2, 7, 11); none otherwise.
    // E_FAIL before the first openDevice or when refused.
    virtual HRESULT sendCommand(uint32_t type, const void* payload, int32_t length) = 0;
    // Appends a status observer (duplicates allowed). Returns 0.
    virtual HRESULT addStatusObserver(IStatusObserver* observer) = 0;
    // Removes every registration of observer; no call reaches it afterwards. Returns 0.
    virtual HRESULT removeStatusObserver(IStatusObserver* observer) = 0;
    // Attaches to the device. E_FAIL when no device can be attached, and when the device link
    // is not whole: a thread it needs (the server's receive, command, output or write-completion
    // thread, or the USB driver's) could not be started, or the driver could not be made for a
    // reason it gave. CoTakeErrorReason() on the calling thread then says why, in words for the
    // user; nothing is attached and whatever the open started is stopped and joined again. A
    // later open tries the server's threads once more (a driver that could not be made stays
    // so for the object's life).
    virtual HRESULT openDevice() = 0;
    // Detaches from the device; the worker threads keep running. E_FAIL without a link.
    virtual HRESULT closeDevice() = 0;
    // Current sample rate in Hz. E_POINTER for null; E_FAIL without an attached device.
    virtual HRESULT getSampleRate(int32_t* rate) = 0;
    // 0 when a device is plugged in (asked each time, open or not), 1 when not; E_FAIL
    // without a device link.
    virtual HRESULT isDeviceConnected() = 0;

protected:
    virtual ~IModelService() = default;

public:
    // As sendCommand for the queued types; batch true holds the output until a later
    // command with batch false has been encoded. Accepting command 1 (store) clears the
    // object's modified flag. E_FAIL before the first openDevice or when refused.
    virtual HRESULT queueCommand(uint32_t type, const void* payload, int32_t length, bool batch) = 0;
};
