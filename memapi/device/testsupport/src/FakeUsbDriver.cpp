/*
 * Plays a USB bulk driver inside the test process: the driver object lists devices, a device hands
 * out its ports, and a port records writes and completes them as scripted. Received bytes, status
 * changes and device changes are posted to FakeDriverThread and reach the registered observer
 * there. Observers are called with a reference held and no lock, so they may call back into the
 * fake. Removing an observer first clears its slot and then drains the driver thread, so that no
 * posted event reaches it afterwards.
 */
#include "memapi/device/testsupport/FakeUsbDriver.h"

#include <cstring>
#include <string>
#include <utility>

#include "com/ErrorReason.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

namespace {

// Swaps a registered observer under the caller's lock; the old one is released after.
template <class T> T* replaceObserver(T*& slot, T* observer)
{
    T* old = slot;
    slot = observer;
    // The new observer gains its reference before the caller releases the old one, so registering
    // the same observer again cannot drop its last reference in between.
    if (observer)
        observer->AddRef();
    return old;
}

template <class T> void releaseLater(T* old)
{
    // A last Release runs the observer's destructor, which may call back into the fake, so
    // setObserver comes here only after letting go of its lock.
    if (old)
        old->Release();
}

// Calls fn(observer) with a reference held, outside the owner's lock.
template <class T, class Fn> void callObserver(std::mutex& lock, T* const& slot, Fn fn)
{
    // The slot is passed by reference and read here, so an event goes to the observer registered
    // now, not to the one registered when the event was posted. The lock is not recursive: an
    // observer asking for writeCount() from its callback would deadlock if it were still held.
    T* observer;
    {
        std::lock_guard guard(lock);
        observer = slot;
        if (observer)
            observer->AddRef();
    }
    if (!observer)
        return;
    fn(observer);
    observer->Release();
}

// setObserver of the driver and the device: one observer, registered or removed.
template <class T> HRESULT setSingleObserver(std::mutex& lock, T*& slot, uint32_t mode, T* observer)
{
    T* old = nullptr;
    {
        std::lock_guard guard(lock);
        // Removal takes out whichever observer is registered; the argument is not compared. An
        // unknown mode leaves the slot as it was.
        if (mode == kUsbObserverRegister)
            old = replaceObserver(slot, observer);
        else if (mode == kUsbObserverRemove)
            old = replaceObserver<T>(slot, nullptr);
        else
            return E_INVALIDARG;
    }
    // Drained only after the lock is released, because the pending tasks need that lock to read
    // the slot. The old observer is released after the drain.
    if (mode == kUsbObserverRemove)
        FakeDriverThread::instance().drain();
    releaseLater(old);
    return S_OK;
}

} // namespace

FakeDriverThread& FakeDriverThread::instance()
{
    // The thread starts at the first use and is joined when the process destroys its statics.
    static FakeDriverThread driver;
    return driver;
}

// thread_ is the last member declared, so the lock, the queue and the flags exist before loop()
// starts using them. Keep it last.
FakeDriverThread::FakeDriverThread()
    : thread_([this] { loop(); })
{
}

FakeDriverThread::~FakeDriverThread()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void FakeDriverThread::post(std::function<void()> task)
{
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    // The loop and drain() wait on the same condition variable; notify_one could wake a drainer
    // and leave the loop asleep.
    cv_.notify_all();
}

void FakeDriverThread::drain()
{
    // On the driver thread the wait would never end, since busy_ stays true while the calling task
    // runs. An observer removed from inside a callback therefore does not wait for tasks still
    // queued.
    if (std::this_thread::get_id() == thread_.get_id())
        return;
    std::unique_lock guard(lock_);
    // busy_ covers the task that has left the queue but is still running. Tasks posted during the
    // wait are waited for as well.
    cv_.wait(guard, [this] { return tasks_.empty() && !busy_; });
}

void FakeDriverThread::loop()
{
    std::unique_lock guard(lock_);
    for (;;) {
        cv_.wait(guard, [this] { return stop_ || !tasks_.empty(); });
        // An empty queue here means stop_ is set. Tasks still queued at the stop are run first,
        // which also gives back the references they hold.
        if (tasks_.empty())
            return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        // Unlocked so that the task can post further tasks, and other threads can too while it
        // runs.
        guard.unlock();
        task();
        guard.lock();
        busy_ = false;
        cv_.notify_all();
    }
}

// ---- port

FakeUsbPort* FakeUsbPort::create()
{
    return new FakeUsbPort();
}

FakeUsbPort::~FakeUsbPort()
{
    // Posted tasks hold a reference, so none is pending now.
    for (void* block : outstanding_)
        CoTaskMemFree(block);
    releaseLater(receive_);
    releaseLater(writeDone_);
}

void FakeUsbPort::pushResult(HRESULT result)
{
    std::lock_guard guard(lock_);
    // One queue serves both modes: after pushResult(E_FAIL) the next write takes E_FAIL whether it
    // is synchronous or not, and the one after that gets its mode's default.
    results_.push_back(result);
}

void FakeUsbPort::setDefaultResults(HRESULT asyncResult, HRESULT syncResult)
{
    std::lock_guard guard(lock_);
    asyncDefault_ = asyncResult;
    syncDefault_ = syncResult;
}

void FakeUsbPort::setCompletion(FakeCompletion completion)
{
    std::lock_guard guard(lock_);
    // Read at each write, so a change leaves blocks that are already outstanding where they are.
    completion_ = completion;
}

void FakeUsbPort::setReceiverFrees(bool receiverFrees)
{
    std::lock_guard guard(lock_);
    receiverFrees_ = receiverFrees;
}

size_t FakeUsbPort::completeWrites(size_t max)
{
    size_t done = 0;
    // The lock is taken anew for each block, because complete() locks it too and the observer may
    // write again. With three outstanding and max 2, the two oldest complete, 2 is returned and
    // the third stays. Blocks accepted under Never are in the same queue and complete here as
    // well.
    while (done < max) {
        void* block;
        {
            std::lock_guard guard(lock_);
            if (outstanding_.empty())
                break;
            block = outstanding_.front();
            outstanding_.pop_front();
        }
        complete(block);
        ++done;
    }
    return done;
}

void FakeUsbPort::complete(void* block)
{
    bool receiverFrees;
    {
        std::lock_guard guard(lock_);
        // Without an observer nobody could free the block, so the flag is then false.
        receiverFrees = receiverFrees_ && writeDone_;
    }
    // The observer may be removed between the two times the lock is taken, so whether the call
    // really happened is noted separately.
    bool delivered = false;
    callObserver(lock_, writeDone_, [&](IUsbBulkPortObserver* o) {
        delivered = true;
        o->notify(0, kUsbEventWriteDone, receiverFrees ? 1 : 0, block);
    });
    // Exactly one side frees the block: the observer if it was called with flag 1, otherwise the
    // fake, and only after notify has returned.
    if (!delivered || !receiverFrees)
        CoTaskMemFree(block);
}

void FakeUsbPort::injectReceived(std::vector<uint8_t> bytes)
{
    // Taken before the post, since the task may run before post() returns. It keeps the port alive
    // until the task has run, even if the test releases the port meanwhile.
    AddRef();
    FakeDriverThread::instance().post([this, bytes = std::move(bytes)] {
        callObserver(lock_, receive_, [&](IUsbBulkPortObserver* o) {
            // Points into the task's own copy of the bytes, so an observer must copy what it wants
            // to keep after notify returns.
            UsbBulkReceived received { static_cast<uint32_t>(bytes.size()), bytes.data() };
            o->notify(0, kUsbEventReceived, reinterpret_cast<uintptr_t>(&received), nullptr);
        });
        Release();
    });
}

std::vector<RecordedWrite> FakeUsbPort::writes()
{
    std::lock_guard guard(lock_);
    return writes_;
}

size_t FakeUsbPort::writeCount()
{
    std::lock_guard guard(lock_);
    return writes_.size();
}

std::vector<uint8_t> FakeUsbPort::writtenBytes(uint32_t mode)
{
    std::lock_guard guard(lock_);
    std::vector<uint8_t> all;
    for (const RecordedWrite& w : writes_)
        if (w.mode == mode)
            all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    return all;
}

bool FakeUsbPort::waitForWrites(size_t n, std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    // Counts from the port's creation, as writes_ is never emptied.
    return written_.wait_for(guard, timeout, [&] { return writes_.size() >= n; });
}

size_t FakeUsbPort::outstandingWrites()
{
    std::lock_guard guard(lock_);
    return outstanding_.size();
}

IUsbBulkPortObserver* FakeUsbPort::receiveObserver()
{
    std::lock_guard guard(lock_);
    // Returned without a reference of its own, so it suits comparing with an expected observer.
    return receive_;
}

IUsbBulkPortObserver* FakeUsbPort::writeObserver()
{
    std::lock_guard guard(lock_);
    return writeDone_;
}

HRESULT FakeUsbPort::setObserver(uint32_t events, IUsbBulkPortObserver* observer)
{
    IUsbBulkPortObserver* old = nullptr;
    // One observer may sit in both slots, and a removal then has two references to give back.
    IUsbBulkPortObserver* old2 = nullptr;
    {
        std::lock_guard guard(lock_);
        if (events == kUsbPortObserveReceive) {
            old = replaceObserver(receive_, observer);
        } else if (events == kUsbPortObserveWriteDone) {
            old = replaceObserver(writeDone_, observer);
        } else if (events == kUsbObserverRemove) {
            // Only slots that hold this very observer are cleared; removing one that is not
            // registered changes nothing and still returns S_OK.
            if (receive_ == observer)
                old = replaceObserver<IUsbBulkPortObserver>(receive_, nullptr);
            if (writeDone_ == observer)
                old2 = replaceObserver<IUsbBulkPortObserver>(writeDone_, nullptr);
        } else {
            return E_INVALIDARG;
        }
    }
    // A callback in flight on the driver thread holds its own reference; the driver makes
    // no call to a removed observer after this returns.
    if (events == kUsbObserverRemove)
        FakeDriverThread::instance().drain();
    releaseLater(old);
    releaseLater(old2);
    return S_OK;
}

void FakeUsbPort::stallWrites(bool stalled)
{
    {
        std::lock_guard guard(lock_);
        stalled_ = stalled;
    }
    stallChanged_.notify_all();
}

bool FakeUsbPort::waitForStalledWrite(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    // stallChanged_ serves both directions: a write announces that it waits, and stallWrites
    // announces that the stall is over.
    return stallChanged_.wait_for(guard, timeout, [&] { return stalledWrites_ > 0; });
}

HRESULT FakeUsbPort::write(uint32_t mode, uint32_t length, uint8_t* bytes, void* block)
{
    // A call rejected here is not recorded and uses up no scripted result. Null bytes are accepted
    // with length 0.
    if ((mode != kUsbWriteSync && mode != kUsbWriteAsync) || (length > 0 && !bytes))
        return E_INVALIDARG;
    HRESULT result;
    FakeCompletion completion;
    {
        std::unique_lock guard(lock_);
        if (stalled_) {
            ++stalledWrites_;
            stallChanged_.notify_all();
            // The wait gives up the lock, so the test can still script the port or end the stall.
            stallChanged_.wait(guard, [&] { return !stalled_; });
            --stalledWrites_;
        }
        // Chosen after the stall, so a result pushed while the write was waiting can still apply
        // to it.
        if (!results_.empty()) {
            result = results_.front();
            results_.pop_front();
        } else {
            result = mode == kUsbWriteAsync ? asyncDefault_ : syncDefault_;
        }
        // Recorded whatever the result, refused writes included. A stalled write appears only once
        // the stall ends, with that later time.
        writes_.push_back(
            { mode, std::vector<uint8_t>(bytes, bytes + length), std::chrono::steady_clock::now() });
        completion = completion_;
        // E_PENDING is a negative HRESULT but counts as accepted here. After any other negative
        // result, such as E_FAIL, the block is neither kept nor freed by the fake.
        const bool accepted = result >= 0 || result == E_PENDING;
        if (mode == kUsbWriteAsync && accepted && completion != FakeCompletion::Inline
            && completion != FakeCompletion::DriverThread)
            outstanding_.push_back(block);
    }
    written_.notify_all();
    const bool accepted = result >= 0 || result == E_PENDING;
    if (mode == kUsbWriteAsync && accepted) {
        if (completion == FakeCompletion::Inline) {
            // Called with the lock released, since complete() takes it itself.
            complete(block);
        } else if (completion == FakeCompletion::DriverThread) {
            AddRef();
            FakeDriverThread::instance().post([this, block] {
                complete(block);
                Release();
            });
        }
    }
    return result;
}

// ---- device

FakeUsbDev* FakeUsbDev::create(std::vector<FakeUsbPort*> ports, int32_t sampleRate)
{
    return new FakeUsbDev(std::move(ports), sampleRate);
}

FakeUsbDev::FakeUsbDev(std::vector<FakeUsbPort*> ports, int32_t sampleRate)
    : FakeComObject(nullptr)
    , ports_(std::move(ports))
    , status_(kUsbStatusCount, 0)
{
    // The device takes its own references; the caller keeps those it had.
    for (FakeUsbPort* p : ports_)
        p->AddRef();
    status_[kUsbStatusSampleRate] = sampleRate;
}

FakeUsbDev::~FakeUsbDev()
{
    for (FakeUsbPort* p : ports_)
        p->Release();
    releaseLater(observer_);
}

void FakeUsbDev::changeSampleRate(int32_t rate)
{
    {
        std::lock_guard guard(lock_);
        status_[kUsbStatusSampleRate] = rate;
    }
    // The new rate is stored before the event is posted, so an observer that calls getStatus from
    // notify reads it. The event itself carries no rate, and after two quick changes both events
    // may find the second one.
    AddRef();
    FakeDriverThread::instance().post([this] {
        callObserver(
            lock_, observer_, [](IUsbBulkDevObserver* o) { o->notify(kUsbEventStatusChanged, 0, nullptr); });
        Release();
    });
}

void FakeUsbDev::setStatusResult(HRESULT result)
{
    std::lock_guard guard(lock_);
    statusResult_ = result;
}

IUsbBulkDevObserver* FakeUsbDev::observer()
{
    std::lock_guard guard(lock_);
    return observer_;
}

HRESULT FakeUsbDev::getPortList(uint32_t* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard guard(lock_);
    *count = static_cast<uint32_t>(ports_.size());
    return S_OK;
}

HRESULT FakeUsbDev::getPort(uint32_t index, IUsbBulkPort** port)
{
    if (!port)
        return E_POINTER;
    std::lock_guard guard(lock_);
    if (index >= ports_.size()) {
        *port = nullptr;
        return E_INVALIDARG;
    }
    *port = ports_[index];
    // The caller owns this reference and must release it.
    ports_[index]->AddRef();
    return S_OK;
}

HRESULT FakeUsbDev::getStatus(uint32_t count, int32_t* status)
{
    if (!status)
        return E_POINTER;
    std::lock_guard guard(lock_);
    // Only negative results count as failures and leave the caller's array untouched; a success
    // code such as S_FALSE is answered with data and S_OK.
    if (statusResult_ < 0)
        return statusResult_;
    // Copies the smaller of the two counts: a shorter request gets the first entries, and a longer
    // one keeps its extra entries unchanged.
    std::memcpy(status, status_.data(), std::min<size_t>(count, status_.size()) * sizeof(int32_t));
    return S_OK;
}

HRESULT FakeUsbDev::setObserver(uint32_t mode, IUsbBulkDevObserver* observer)
{
    return setSingleObserver(lock_, observer_, mode, observer);
}

// ---- driver

FakeUsbBulk* FakeUsbBulk::create()
{
    return new FakeUsbBulk();
}

FakeUsbBulk::~FakeUsbBulk()
{
    for (Device& d : devices_)
        d.dev->Release();
    releaseLater(observer_);
}

void FakeUsbBulk::addDevice(uint16_t vendorId, uint16_t productId, FakeUsbDev* dev)
{
    dev->AddRef();
    std::lock_guard guard(lock_);
    devices_.push_back({ vendorId, productId, dev });
}

void FakeUsbBulk::removeDevices()
{
    std::vector<Device> gone;
    {
        std::lock_guard guard(lock_);
        // Swapped out under the lock and released after it, because a last Release runs the
        // device's destructor, which releases ports and an observer in turn. Devices that callers
        // still hold stay alive.
        gone.swap(devices_);
    }
    for (Device& d : gone)
        d.dev->Release();
}

void FakeUsbBulk::setListResult(HRESULT result)
{
    std::lock_guard guard(lock_);
    listResult_ = result;
}

void FakeUsbBulk::raiseDevicesChanged()
{
    AddRef();
    FakeDriverThread::instance().post([this] {
        callObserver(
            lock_, observer_, [](IUsbBulkObserver* o) { o->notify(kUsbEventDevicesChanged, 0, nullptr); });
        Release();
    });
}

IUsbBulkObserver* FakeUsbBulk::observer()
{
    std::lock_guard guard(lock_);
    return observer_;
}

HRESULT FakeUsbBulk::getDeviceList(UsbBulkDeviceList* list)
{
    if (!list)
        return E_POINTER;
    *list = { 0, nullptr };
    std::lock_guard guard(lock_);
    // The list was set to empty above, so a scripted failure also leaves a count of 0 and a null
    // pointer.
    if (listResult_ < 0)
        return listResult_;
    if (devices_.empty())
        return S_OK;
    // The records pass to the caller, who frees them with CoTaskMemFree. Record i starts at i *
    // kUsbDeviceRecordSize.
    auto* records = static_cast<uint8_t*>(CoTaskMemAlloc(devices_.size() * kUsbDeviceRecordSize));
    if (!records)
        return E_OUTOFMEMORY;
    // Fields not filled in below read as 0.
    std::memset(records, 0, devices_.size() * kUsbDeviceRecordSize);
    for (size_t i = 0; i < devices_.size(); ++i) {
        uint8_t* r = records + i * kUsbDeviceRecordSize;
        const uint32_t connected = 1;
        // memcpy puts no alignment demand on the record offsets.
        std::memcpy(r + kUsbRecordConnectedOffset, &connected, 4);
        std::memcpy(r + kUsbRecordVendorIdOffset, &devices_[i].vendorId, 2);
        std::memcpy(r + kUsbRecordProductIdOffset, &devices_[i].productId, 2);
    }
    *list = { static_cast<uint32_t>(devices_.size()), records };
    return S_OK;
}

HRESULT FakeUsbBulk::getDevice(uint32_t index, IUsbBulkDev** dev)
{
    if (!dev)
        return E_POINTER;
    std::lock_guard guard(lock_);
    // The index is the position in getDeviceList's records and holds only until the list changes.
    if (index >= devices_.size()) {
        *dev = nullptr;
        return E_INVALIDARG;
    }
    *dev = devices_[index].dev;
    (*dev)->AddRef();
    return S_OK;
}

HRESULT FakeUsbBulk::setObserver(uint32_t mode, IUsbBulkObserver* observer)
{
    return setSingleObserver(lock_, observer_, mode, observer);
}

// ---- class registration

namespace {

// Hands out the same driver object at each creation instead of making a new one, and holds a
// reference to it for as long as the factory lives.
class FakeDriverFactory final : public FakeComObject<IClassFactory> {
public:
    // driver null: every creation is refused with `refusal`.
    FakeDriverFactory(FakeUsbBulk* driver, std::string refusal)
        : FakeComObject(&IID_IClassFactory)
        , driver_(driver)
        , refusal_(std::move(refusal))
    {
        if (driver_)
            driver_->AddRef();
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (!driver_) {
            CoSetErrorReason(refusal_);
            return E_OUTOFMEMORY;
        }
        // QueryInterface adds the caller's reference; an id other than IUnknown or IID_IUsbBulk
        // gets E_NOINTERFACE.
        return driver_->QueryInterface(iid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~FakeDriverFactory() override
    {
        if (driver_)
            driver_->Release();
    }
    FakeUsbBulk* const driver_;
    const std::string refusal_;
};

void registerFactory(FakeDriverFactory* factory, DWORD& cookie, bool& registered)
{
    registered
        = CoRegisterClassObject(CLSID_UsbBulk, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)
        >= 0;
    // COM holds its own reference after a successful registration, so the creation reference goes
    // here. After a failure this deletes the factory, which releases the driver.
    factory->Release();
}

} // namespace

FakeDriverRegistration::FakeDriverRegistration(FakeUsbBulk* driver)
{
    registerFactory(new FakeDriverFactory(driver, {}), cookie_, registered_);
}

FakeDriverRegistration::FakeDriverRegistration(const std::string& refusal)
{
    registerFactory(new FakeDriverFactory(nullptr, refusal), cookie_, registered_);
}

FakeDriverRegistration::~FakeDriverRegistration()
{
    // The cookie is valid only after a successful registration. Revoking it drops COM's reference
    // to the factory.
    if (registered_)
        CoRevokeClassObject(cookie_);
}

} // namespace qb::test
