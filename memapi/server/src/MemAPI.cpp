/*
 * Holds a device's parameter values in two memory images and links COM clients, observers and the
 * device service around them. A write is checked against the current image, sent to the service
 * when asked, stored through the model, and then the model's change marks become observer calls
 * and the modified flag. initialize has to run first, since it creates the images and the service.
 * One recursive mutex guards images and observers: observers may call back in, and the list and
 * immediate writes go through setValue. The service pointer and the two flags are atomics, so they
 * can be read without it.
 */
#include "memapi/server/MemAPI.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>

#include "memapi/model/MorphImage.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamDefaults.h"
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneParamList.h"
#include "memapi/texts/ParamValueText.h"
#include "osal/StartThread.h"
#include "text/CodePage.h"
#include "text/Trace.h"

namespace qb::mem {

using namespace qb::mem;

namespace {

constexpr unsigned kInputChannelCount = 4;

// Puts the channel in the upper half of the key so that different pairs cannot collide: channel 2
// with address 0x0105 gives 0x00020105.
uint32_t observerKey(uint16_t address, uint16_t channel)
{
    return (uint32_t(channel) << 16) | address;
}

// Copies the text into COM task memory with a closing zero, so the receiver can free it with
// CoTaskMemFree. Two characters take (2 + 1) * 2 = 6 bytes. Returns null when the allocation
// fails.
char16_t* taskText(const std::u16string& text)
{
    auto* out = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (out) {
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
    }
    return out;
}

} // namespace

std::atomic<ULONG>& memapiObjectCount()
{
    // A function-local static is built on first use, so the count is ready whichever translation
    // unit asks first.
    static std::atomic<ULONG> count { 0 };
    return count;
}

MemAPI::MemAPI(ModelServiceFactory serviceFactory)
    : serviceFactory_(serviceFactory)
{
    ++memapiObjectCount();
}

// The count drops here and not at the final Release, so an object whose stop still runs on another
// thread keeps counting as live.
MemAPI::~MemAPI()
{
    --memapiObjectCount();
}

// --- IUnknown --------------------------------------------------------------------------------

HRESULT MemAPI::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQBMemAPI) {
        *out = static_cast<IQBMemAPI*>(this);
        AddRef();
        return S_OK;
    }
    // Other interfaces are offered to the device service, so until initialize has set one they end
    // in E_NOINTERFACE with a null out pointer.
    if (ModelServiceInner* service = service_.load();
        service && SUCCEEDED(service->innerQueryInterface(iid, out)))
        return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG MemAPI::AddRef()
{
    const ULONG count = ++refs_;
    qb::text::trace("MemAPI:: AddRef() yields:%ld \n", long(count));
    return count;
}

ULONG MemAPI::Release()
{
    const ULONG count = --refs_;
    qb::text::trace("MemAPI::Release() yields:%ld \n", long(count));
    // A stray AddRef/Release pair from the service's threads while the object is being
    // destroyed must not destroy it twice.
    if (count == 0 && !released_.exchange(true))
        finalRelease();
    // Returns the local copy because the object may already be deleted here.
    return count;
}

void MemAPI::finalRelease()
{
    ModelServiceInner* service = service_.load();
    if (service && service->isOwnThread()) {
        // Released from a callback on one of the service's threads: that thread cannot
        // join itself, so the stop runs on a thread of its own.
        std::thread stopper;
        if (const int error = qb::osal::startThread(stopper, [this] { destroyNow(); }); error != 0) {
            // Without one the object stays as it is, its threads running, until the process
            // ends: nothing is torn down half-way under the thread that called.
            std::fprintf(stderr, "qb318: the memory server object was not released: %s\n",
                qb::osal::threadStartFailure("its stop", error).c_str());
            return;
        }
        // A joinable std::thread would terminate the process when destroyed. Once the start has
        // succeeded the new thread may delete this object at any moment, so no member may be
        // touched from here on.
        stopper.detach();
        return;
    }
    destroyNow();
}

// The service is stopped before the lock is taken, so a service thread waiting for the lock can
// still get it and finish. Swapping the pointer to null first lets later calls see that there is
// no service. The inner scope ends before the delete because the mutex is a member and must be
// unlocked before it is destroyed.
void MemAPI::destroyNow()
{
    if (ModelServiceInner* service = service_.exchange(nullptr))
        service->destroy();
    {
        std::lock_guard guard(lock_);
        // Observers still registered are not released: their owners remove them first.
        observers_.clear();
        initial_.reset();
        current_.reset();
    }
    delete this;
}

// --- lifecycle and device --------------------------------------------------------------------

HRESULT MemAPI::initialize()
{
    // Both images are built in locals, so running out of memory leaves the existing ones
    // untouched.
    std::unique_ptr<ParamMemoryImage> current, initial;
    try {
        current = std::make_unique<ParamMemoryImage>();
        initial = std::make_unique<ParamMemoryImage>();
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    initial->copyBytesFrom(*current);
    {
        std::lock_guard guard(lock_);
        current_ = std::move(current);
        initial_ = std::move(initial);
    }
    // Called after the images are in place and outside the lock, so a service that calls back from
    // its own threads finds images and is not blocked. If the factory fails, a service from an
    // earlier call stays in use.
    ModelServiceInner* service = serviceFactory_ ? serviceFactory_(this) : nullptr;
    if (!service)
        return E_FAIL;
    // A repeated initialize publishes the new service before destroying the old one, so other
    // threads do not see a gap without a service.
    if (ModelServiceInner* old = service_.exchange(service))
        old->destroy();
    return S_OK;
}

HRESULT MemAPI::openDevice()
{
    ModelServiceInner* service = service_.load();
    if (!service)
        return E_FAIL;
    const HRESULT hr = service->openDevice();
    if (SUCCEEDED(hr))
        open_ = true;
    return hr;
}

HRESULT MemAPI::closeDevice()
{
    ModelServiceInner* service = service_.load();
    if (!service)
        return E_FAIL;
    const HRESULT hr = service->closeDevice();
    // Cleared even when the close fails, whereas openDevice sets it only on success.
    open_ = false;
    return hr;
}

HRESULT MemAPI::isDeviceOpen()
{
    return open_ ? S_OK : S_FALSE;
}

// S_OK means yes and S_FALSE no. Both pass SUCCEEDED, so callers must compare with S_OK.
HRESULT MemAPI::isModified()
{
    std::lock_guard guard(lock_);
    return modified_ ? S_OK : S_FALSE;
}

HRESULT MemAPI::clearModified()
{
    modified_ = 0;
    return S_OK;
}

HRESULT MemAPI::reserved()
{
    return E_NOTIMPL;
}

// Fails when there is no service. The callers in this class ignore the result, so the image is
// updated even if the device side is absent.
HRESULT MemAPI::sendCommand(uint32_t type, const ParamCommandData& data)
{
    ModelServiceInner* service = service_.load();
    return service ? service->sendCommand(type, &data, 0) : E_FAIL;
}

// --- reads -----------------------------------------------------------------------------------

HRESULT MemAPI::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    std::lock_guard guard(lock_);
    // A null pointer gives E_FAIL here, not the E_POINTER that getRange returns.
    if (!current_ || !value || address >= ParamAddressCount)
        return E_FAIL;
    return current_->model().getValue(address, channel, index, *value) < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    std::lock_guard guard(lock_);
    if (!initial_ || !value || address >= ParamAddressCount)
        return E_FAIL;
    return initial_->model().getValue(address, channel, index, *value) < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned)
{
    // Only the descriptor is read, so this needs neither the lock nor a prior initialize.
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return E_FAIL;
    if (!min || !max || !isSigned)
        return E_POINTER;
    *min = d->min;
    *max = d->max;
    *isSigned = isSignedKind(*d) ? 1 : 0;
    return S_OK;
}

HRESULT MemAPI::getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return E_FAIL;
    if (!value || !isSigned)
        return E_POINTER;
    // The table's default is the starting answer, replaced below for parameters whose default
    // depends on the current state. It stays in a local so that a failure leaves the caller's
    // outputs unwritten.
    int32_t result = d->defaultValue;
    if (isMorphControlled(address) || followsReverbType(address)) {
        // The morph position and the reverb type come from the current image.
        std::lock_guard guard(lock_);
        if (!current_)
            return E_FAIL;
        try {
            if (defaultValueFor(current_->model(), address, channel, result) < 0)
                return E_FAIL;
        } catch (const std::bad_alloc&) {
            return E_FAIL;
        }
    }
    *value = result;
    *isSigned = isSignedKind(*d) ? 1 : 0;
    return S_OK;
}

ReverbTextContext MemAPI::reverbContext(uint16_t channel) const
{
    // Takes no lock itself: the callers already hold it while they format or parse.
    ReverbTextContext reverb;
    if (current_) {
        // A failed read (a channel the reverb block lacks) counts as 0.
        if (current_->model().getValue(FxRevType, channel, 0, reverb.type) < 0)
            reverb.type = 0;
        if (current_->model().getValue(FxRevRoomSize, channel, 0, reverb.roomSize) < 0)
            reverb.roomSize = 0;
    }
    return reverb;
}

// The out pointer is cleared before the lookup can fail, so after E_FAIL or E_OUTOFMEMORY the
// caller holds null. Only the reverb time needs the type and room size from the image.
HRESULT MemAPI::getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    std::lock_guard guard(lock_);
    const auto shown = paramValueText(
        address, value, address == FxRevTime ? reverbContext(channel) : ReverbTextContext {});
    if (!shown)
        return E_FAIL;
    *text = taskText(*shown);
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT MemAPI::getValueFromText(uint16_t address, uint16_t channel, const char16_t* text, int32_t* value)
{
    if (!value || !text)
        return E_POINTER;
    std::lock_guard guard(lock_);
    try {
        // Parses with the same reverb context that getValueText formats with, so a reverb time is
        // read back under the settings it was shown with.
        const auto parsed = paramValueFromText(
            address, text, address == FxRevTime ? reverbContext(channel) : ReverbTextContext {});
        if (!parsed)
            return E_FAIL;
        *value = *parsed;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
}

// --- writes ----------------------------------------------------------------------------------

void MemAPI::markModified(uint16_t address, bool changed)
{
    // A write that changed nothing, or that hit a parameter outside the full scene list, leaves
    // the flag as it was.
    if (changed && isInFullSceneList(address))
        modified_ = 1;
}

// Works in a fixed order: check, send, store, notify. The caller must hold the lock. `changed` is
// separate from the result because a write can succeed without marking anything.
HRESULT MemAPI::writeAndNotify(uint16_t address, uint16_t channel, int32_t value, uint16_t index,
    uint16_t flags, bool send, bool& changed)
{
    changed = false;
    const ParamDescriptor* d = paramDescriptor(address);
    if (!current_ || !d)
        return E_FAIL;
    // A bad channel or index fails before anything is sent. Channel 0xFFFF writes every
    // instance of a grouped parameter: it is checked as its first instance.
    int status = 0;
    if (channel == kMemAllChannels && d->group == 0)
        return E_FAIL;
    const uint16_t checked = channel == kMemAllChannels ? 0 : channel;
    if (!current_->model().locate(*d, checked, index, status))
        return E_FAIL;
    // The command carries the caller's value as given, before the clamp that the image write
    // applies.
    if (send)
        sendCommand(kCmdParamChange, ParamCommandData { address, channel, value, flags });
    // Collects what this one write marked. `changed` is taken from it and not from notifyChanges,
    // whose answer also covers marks that were already pending.
    WriteMarks marks;
    int32_t stored = value;
    status = current_->model().writeValue(
        uint16_t(flags | WriteClamp), WriteModeInterface, index, stored, *d, channel, &marks);
    changed = marks.any();
    notifyChanges();
    return status < 0 ? E_FAIL : S_OK;
}

HRESULT MemAPI::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags, bool send)
{
    std::lock_guard guard(lock_);
    bool changed = false;
    const HRESULT hr = writeAndNotify(address, channel, value, index, flags, send, changed);
    markModified(address, changed);
    return hr;
}

HRESULT MemAPI::setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send)
{
    return setValue(address, channel, value, 0, 0, send);
}

HRESULT MemAPI::setValueAllChannels(uint16_t address, int32_t value, bool send)
{
    std::lock_guard guard(lock_);
    const ParamDescriptor* d = paramDescriptor(address);
    if (!current_ || !d)
        return E_FAIL;
    if (send)
        sendCommand(kCmdParamChange, ParamCommandData { address, kMemAllChannels, value, 0 });
    // A parameter without a group, or with an empty one, has no set of instances to write.
    const ParamGroup* group = d->group != 0 ? findGroup(d->group) : nullptr;
    if (!group || group->count == 0 || group->recordSize == 0)
        return E_FAIL;
    WriteMarks marks;
    int32_t stored = value;
    const int status = current_->model().writeValue(
        WriteClamp, WriteModeInterface, 0, stored, *d, kMemAllChannels, &marks);
    notifyChanges();
    markModified(address, marks.any());
    return status < 0 ? E_FAIL : S_OK;
}

// Each entry goes into the image and to the observers at once; the device commands follow after
// the loop. Refused entries are skipped, so S_OK does not mean that every entry was written. With
// three accepted entries the batched argument is true, true, false; with none, nothing is queued.
HRESULT MemAPI::setValueList(const ParamValueEntry* entries, uint16_t count)
{
    if (!entries)
        return E_POINTER;
    std::lock_guard guard(lock_);
    std::vector<ParamCommandData> accepted;
    for (uint16_t i = 0; i < count; ++i) {
        const ParamValueEntry& e = entries[i];
        if (SUCCEEDED(setValue(e.address, e.channel, e.value, e.index, e.flags, false)))
            accepted.push_back({ e.address, e.channel, e.value, e.flags });
    }
    // Every change but the last one written is queued batched, so the batch always ends,
    // also when the last entries of the list failed.
    if (ModelServiceInner* service = service_.load())
        for (size_t i = 0; i < accepted.size(); ++i)
            service->queueCommand(kCmdParamChange, &accepted[i], 0, i + 1 < accepted.size());
    return S_OK;
}

HRESULT MemAPI::setValueImmediate(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags)
{
    std::lock_guard guard(lock_);
    // Passes false for send because writeImmediate below delivers the value; with true the device
    // side would get it twice. A refused write stops here and does not reach the device.
    if (FAILED(setValue(address, channel, value, index, flags, false)))
        return E_FAIL;
    if (ModelServiceInner* service = service_.load())
        service->writeImmediate(ParamCommandData { address, channel, value, flags });
    return S_OK;
}

// --- observers -------------------------------------------------------------------------------

HRESULT MemAPI::addObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    if (!observer)
        return E_POINTER;
    std::lock_guard guard(lock_);
    try {
        // Duplicates are kept: an observer added twice for a key holds two references, is called
        // twice and needs two removals.
        observers_[observerKey(address, channel)].entries.push_back(observer);
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    // Taken only after the push succeeded, so a failed allocation leaves no stray reference.
    observer->AddRef();
    return S_OK;
}

HRESULT MemAPI::removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer)
{
    std::lock_guard guard(lock_);
    const auto it = observers_.find(observerKey(address, channel));
    // Emptied lists stay in the map, so this fails only for a key that no addObserver call has
    // created. An observer missing from an existing list gives S_OK instead.
    if (it == observers_.end())
        return E_FAIL;
    ObserverList& list = it->second;
    const auto entry = std::find(list.entries.begin(), list.entries.end(), observer);
    // The null test matters during a walk: searching for null could match an entry blanked by an
    // earlier removal, and Release would then be called on null.
    if (entry == list.entries.end() || !observer)
        return S_OK;
    if (list.walks > 0)
        *entry = nullptr; // the walk in progress skips it; compacted when the walk ends
    else
        list.entries.erase(entry);
    observer->Release();
    return S_OK;
}

// Turns the model's pending marks into observer calls. The mask narrows the search to blocks with
// changes: with mask 0x5, a parameter whose blockBit is 0x2 is skipped without looking at its
// instances. An observer may write from its callback, which runs this method again inside the
// outer call.
bool MemAPI::notifyChanges()
{
    if (!current_)
        return false;
    ParamMemoryModel& model = current_->model();
    const uint32_t mask = model.takeNotifyMask();
    if (mask == 0)
        return false;
    bool any = false;
    for (const ParamDescriptor& d : paramTable()) {
        if ((d.blockBit & mask) == 0)
            continue;
        const uint32_t instances = instanceCount(d);
        for (uint32_t j = 0; j < instances; ++j) {
            if (!model.takeNotifyPending(d.address, uint16_t(j)))
                continue;
            // Set even if nobody observes the element, because the effect calls use the result to
            // decide on the modified flag.
            any = true;
            notifyObservers(d.address, uint16_t(j));
            // The reverb time's text depends on the room size.
            if (d.address == FxRevRoomSize)
                notifyObservers(FxRevTime, uint16_t(j));
        }
    }
    return any;
}

void MemAPI::notifyObservers(uint16_t address, uint16_t channel)
{
    const auto it = observers_.find(observerKey(address, channel));
    if (it == observers_.end())
        return;
    ObserverList& list = it->second;
    // Skips building the text when no live observer is left.
    if (std::none_of(list.entries.begin(), list.entries.end(), [](IMemObserver* o) { return o != nullptr; }))
        return;

    int32_t value = 0;
    std::u16string text;
    // The name is stored one byte per element, so it is gathered up to the first zero or
    // unreadable element: 65, 66, 0 gives "AB". The mask undoes sign extension, so -23 becomes
    // byte 0xE9. `value` stays 0 for names, and a failed conversion yields empty text.
    if (address == MorphSystemName) {
        std::string name;
        const ParamDescriptor& d = *paramDescriptor(MorphSystemName);
        for (uint16_t k = 0; k < elementCount(d); ++k) {
            int32_t byte = 0;
            if (current_->model().getValue(address, channel, k, byte) < 0 || (byte & 0xFF) == 0)
                break;
            name.push_back(char(byte & 0xFF));
        }
        text = qb::text::codePageToUtf16(name).value_or(std::u16string());
    } else {
        current_->model().getValue(address, channel, 0, value);
        text = paramValueText(
            address, value, address == FxRevTime ? reverbContext(channel) : ReverbTextContext {})
                   .value_or(std::u16string());
    }

    // Observers added during the walk wait for the next change; removed ones are skipped.
    ++list.walks;
    // Fixing the count keeps observers added by a callback out of this walk. Indexing is needed
    // because such an addition may reallocate the vector; the list itself stays put, as std::map
    // does not move its nodes.
    const size_t count = list.entries.size();
    for (size_t i = 0; i < count; ++i)
        if (IMemObserver* observer = list.entries[i])
            observer->onValueChanged(address, channel, value, text.c_str());
    // Only the outermost walk compacts. Erasing at the end of a nested one would shift entries
    // under the index of the outer loop, which could then skip an observer.
    if (--list.walks == 0)
        std::erase(list.entries, nullptr);
}

// --- effects ---------------------------------------------------------------------------------

HRESULT MemAPI::insertEffect(int32_t type, uint16_t channel, uint8_t insertPoint)
{
    std::lock_guard guard(lock_);
    if (!current_ || channel >= kInputChannelCount)
        return E_FAIL;
    // The model decides first, so a refused insertion sends nothing to the device.
    if (current_->model().insertEffect(type, channel, insertPoint, WriteModeInterface) < 0)
        return E_FAIL;
    sendCommand(kCmdEffectInsert, ParamCommandData { 0, channel, type, insertPoint });
    // Any mark sets the modified flag here, without the scene list test that markModified applies
    // to plain writes.
    if (notifyChanges())
        modified_ = 1;
    return S_OK;
}

HRESULT MemAPI::removeEffect(int32_t type, uint16_t channel)
{
    std::lock_guard guard(lock_);
    if (!current_ || channel >= kInputChannelCount)
        return E_FAIL;
    if (current_->model().removeEffect(type, channel, WriteModeInterface) < 0)
        return E_FAIL;
    // Sent after the model has accepted the removal; the effect type travels in the value field
    // and the address is 0.
    sendCommand(kCmdEffectRemove, ParamCommandData { 0, channel, type, 0 });
    if (notifyChanges())
        modified_ = 1;
    return S_OK;
}

HRESULT MemAPI::checkEffectResource(uint16_t kind, uint16_t channel)
{
    std::lock_guard guard(lock_);
    if (!current_)
        return E_FAIL;
    if (channel >= kInputChannelCount)
        return 1;
    // The model's number is passed through as the HRESULT, so callers have to look at the value
    // itself and not just at success or failure.
    return HRESULT(current_->model().checkEffectResource(kind, channel));
}

// --- morph comparison ------------------------------------------------------------------------

HRESULT MemAPI::isMorphEdited(uint16_t channel)
{
    std::lock_guard guard(lock_);
    if (!current_)
        return E_FAIL;
    int edited = 1;
    try {
        // The qualified name is required: a plain isMorphEdited would find this member function
        // and not the free comparison.
        edited = qb::mem::isMorphEdited(current_->model(), channel);
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    if (edited < 0)
        return E_FAIL;
    // A comparison result of 0 gives S_OK and a positive one S_FALSE, so SUCCEEDED cannot tell
    // them apart.
    return edited == 0 ? S_OK : S_FALSE;
}

} // namespace qb::mem
