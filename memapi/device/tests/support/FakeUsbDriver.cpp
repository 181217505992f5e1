/*
 * Plays the USB driver inside the process: it hands out devices and ports as COM objects, records
 * writes, answers them with scripted results and calls the registered observers. A port records a
 * write and picks its result under its lock; the completion of an accepted asynchronous write
 * follows outside the lock, inline, on the driver thread or by the test's call. Driver events hold
 * a reference on their object while they wait in the one queue of FakeDriverThread. Removing an
 * observer drains that queue, so the caller must not hold a lock that a callback needs.
 */
#include "FakeUsbDriver.h"

#include <cstring>

namespace memapi::test {

namespace {

// Swaps a registered observer under the caller's lock; the old one is released after.
template <class T> T* replaceObserver(T*& slot, T* observer)
{
    // The slot's reference to the old observer passes to the caller, which must release it.
    T* old = slot;
    slot = observer;
    // A null observer just empties the slot. Registering the same observer again adds one
    // reference here and drops one in releaseLater(), so its count ends unchanged.
    if (observer)
        observer->AddRef();
    return old;
}

// Call this without the lock: the last Release runs the observer's destructor, which may call back
// into the fake and would block on the same mutex.
template <class T> void releaseLater(T* old)
{
    if (old)
        old->Release();
}

// Calls fn(observer) with a reference held, outside the owner's lock.
template <class T, class Fn> void callObserver(std::mutex& lock, T* const& slot, Fn fn)
{
    T* observer;
    {
        // The slot is passed by reference so that it is read under the lock. The reference taken
        // here keeps the observer alive if another thread removes it before fn runs.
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
        if (mode == kUsbObserverRegister)
            old = replaceObserver(slot, observer);
        else if (mode == kUsbObserverRemove)
            old = replaceObserver<T>(slot, nullptr);
        else
            return E_INVALIDARG;
    }
    // This wait must come after the lock is released, since queued callbacks take that same lock.
    // Only a removal waits; an observer replaced by another may still be in a callback when this
    // returns.
    if (mode == kUsbObserverRemove)
        FakeDriverThread::instance().drain();
    releaseLater(old);
    return S_OK;
}

} // namespace

FakeDriverThread& FakeDriverThread::instance()
{
    static FakeDriverThread driver;
    return driver;
}

// m_thread is the last member of the class, so the lock, the queue and the flags exist before
// loop() uses them.
FakeDriverThread::FakeDriverThread()
    : m_thread([this] { loop(); })
{
}

FakeDriverThread::~FakeDriverThread()
{
    {
        // Set under the lock so that loop() cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void FakeDriverThread::post(std::function<void()> task)
{
    {
        std::lock_guard guard(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_cv.notify_all();
}

void FakeDriverThread::drain()
{
    // On the driver thread the running task keeps m_busy set, so waiting here would never end.
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    std::unique_lock guard(m_lock);
    // An empty queue is not enough: the last task is taken out before it runs, and m_busy covers
    // that time. Tasks posted during the wait extend it.
    m_cv.wait(guard, [this] { return m_tasks.empty() && !m_busy; });
}

void FakeDriverThread::loop()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_cv.wait(guard, [this] { return m_stop || !m_tasks.empty(); });
        // An empty queue after the wait means that m_stop is set. With tasks left the loop goes
        // on, so a stop still runs what was posted.
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // The task runs unlocked so that it, or another thread, can post more work meanwhile.
        guard.unlock();
        task();
        guard.lock();
        m_busy = false;
        // Wakes the threads in drain(), whose condition may hold now.
        m_cv.notify_all();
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
    for (void* block : m_outstanding)
        CoTaskMemFree(block);
    releaseLater(m_receive);
    releaseLater(m_writeDone);
}

void FakeUsbPort::pushResult(HRESULT result)
{
    std::lock_guard guard(m_lock);
    // One queue serves both modes: the next valid write takes the front result, whether it is
    // synchronous or not.
    m_results.push_back(result);
}

void FakeUsbPort::setDefaultResults(HRESULT asyncResult, HRESULT syncResult)
{
    std::lock_guard guard(m_lock);
    m_asyncDefault = asyncResult;
    m_syncDefault = syncResult;
}

void FakeUsbPort::setCompletion(FakeCompletion completion)
{
    std::lock_guard guard(m_lock);
    // Applies to later writes only. Blocks already outstanding stay so until completeWrites() or
    // the destructor.
    m_completion = completion;
}

void FakeUsbPort::setReceiverFrees(bool receiverFrees)
{
    std::lock_guard guard(m_lock);
    m_receiverFrees = receiverFrees;
}

size_t FakeUsbPort::completeWrites(size_t max)
{
    size_t done = 0;
    while (done < max) {
        void* block;
        {
            // The lock covers only taking the block, because complete() locks again. Writes that a
            // callback adds meanwhile are completed in the same call, as long as max allows.
            std::lock_guard guard(m_lock);
            if (m_outstanding.empty())
                break;
            block = m_outstanding.front();
            m_outstanding.pop_front();
        }
        complete(block);
        ++done;
    }
    return done;
}

// Reports a finished write and settles who frees its block. The observer frees it if it is told 1;
// otherwise this method does.
void FakeUsbPort::complete(void* block)
{
    bool receiverFrees;
    {
        std::lock_guard guard(m_lock);
        receiverFrees = m_receiverFrees && m_writeDone;
    }
    bool delivered = false;
    callObserver(m_lock, m_writeDone, [&](IUsbBulkPortObserver* o) {
        delivered = true;
        o->notify(0, kUsbEventWriteDone, receiverFrees ? 1 : 0, block);
    });
    // The observer can change between the two locks. If it was removed, nothing was delivered and
    // the block is freed here; if it was added only then, it was told 0 and the block is freed
    // here too.
    if (!delivered || !receiverFrees)
        CoTaskMemFree(block);
}

void FakeUsbPort::injectReceived(std::vector<uint8_t> bytes)
{
    // Keeps the port alive until the posted task has run; the task gives the reference back.
    AddRef();
    FakeDriverThread::instance().post([this, bytes = std::move(bytes)] {
        callObserver(m_lock, m_receive, [&](IUsbBulkPortObserver* o) {
            // This record and the bytes it points to last only until notify() returns, so the
            // observer has to copy what it wants to keep.
            UsbBulkReceived received { static_cast<uint32_t>(bytes.size()), bytes.data() };
            o->notify(0, kUsbEventReceived, reinterpret_cast<uintptr_t>(&received), nullptr);
        });
        Release();
    });
}

std::vector<RecordedWrite> FakeUsbPort::writes()
{
    std::lock_guard guard(m_lock);
    return m_writes;
}

size_t FakeUsbPort::writeCount()
{
    std::lock_guard guard(m_lock);
    return m_writes.size();
}

std::vector<uint8_t> FakeUsbPort::writtenBytes(uint32_t mode)
{
    std::lock_guard guard(m_lock);
    std::vector<uint8_t> all;
    for (const RecordedWrite& w : m_writes)
        if (w.mode == mode)
            all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    return all;
}

bool FakeUsbPort::waitForWrites(size_t n, std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_lock);
    // The condition is tested first, so writes recorded before the call count as well.
    return m_written.wait_for(guard, timeout, [&] { return m_writes.size() >= n; });
}

size_t FakeUsbPort::outstandingWrites()
{
    std::lock_guard guard(m_lock);
    return m_outstanding.size();
}

IUsbBulkPortObserver* FakeUsbPort::receiveObserver()
{
    std::lock_guard guard(m_lock);
    // No reference is added, so the pointer is good only while the observer stays registered.
    return m_receive;
}

IUsbBulkPortObserver* FakeUsbPort::writeObserver()
{
    std::lock_guard guard(m_lock);
    return m_writeDone;
}

HRESULT FakeUsbPort::setObserver(uint32_t events, IUsbBulkPortObserver* observer)
{
    IUsbBulkPortObserver* old = nullptr;
    IUsbBulkPortObserver* old2 = nullptr;
    {
        std::lock_guard guard(m_lock);
        if (events == kUsbPortObserveReceive) {
            old = replaceObserver(m_receive, observer);
        } else if (events == kUsbPortObserveWriteDone) {
            old = replaceObserver(m_writeDone, observer);
        } else if (events == kUsbObserverRemove) {
            // A removal clears only the slots that hold this observer. One registered for both
            // events has two references, hence the two old pointers.
            if (m_receive == observer)
                old = replaceObserver<IUsbBulkPortObserver>(m_receive, nullptr);
            if (m_writeDone == observer)
                old2 = replaceObserver<IUsbBulkPortObserver>(m_writeDone, nullptr);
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

HRESULT FakeUsbPort::write(uint32_t mode, uint32_t length, uint8_t* bytes, void* block)
{
    // A null buffer is accepted only with length 0. A call refused here is not recorded and uses
    // up no scripted result.
    if ((mode != kUsbWriteSync && mode != kUsbWriteAsync) || (length > 0 && !bytes))
        return E_INVALIDARG;
    HRESULT result;
    FakeCompletion completion;
    {
        std::lock_guard guard(m_lock);
        if (!m_results.empty()) {
            result = m_results.front();
            m_results.pop_front();
        } else {
            result = mode == kUsbWriteAsync ? m_asyncDefault : m_syncDefault;
        }
        // Recorded whatever the result is, so failed writes count in writes() and waitForWrites()
        // too.
        m_writes.push_back(
            { mode, std::vector<uint8_t>(bytes, bytes + length), std::chrono::steady_clock::now() });
        completion = m_completion;
        // E_PENDING is negative like an error code, but here it means that the write was accepted.
        const bool accepted = result >= 0 || result == E_PENDING;
        // The block is queued under the same lock as the record, so a test woken by
        // waitForWrites() can call completeWrites() at once and find it.
        if (mode == kUsbWriteAsync && accepted && completion != FakeCompletion::Inline
            && completion != FakeCompletion::DriverThread)
            m_outstanding.push_back(block);
    }
    m_written.notify_all();
    const bool accepted = result >= 0 || result == E_PENDING;
    // After a refused or a synchronous write the block is left alone and stays with the caller.
    if (mode == kUsbWriteAsync && accepted) {
        if (completion == FakeCompletion::Inline) {
            // Runs after the lock is released, because complete() takes it again.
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
    , m_ports(std::move(ports))
    , m_status(kUsbStatusCount, 0)
{
    for (FakeUsbPort* p : m_ports)
        p->AddRef();
    m_status[kUsbStatusSampleRate] = sampleRate;
}

FakeUsbDev::~FakeUsbDev()
{
    for (FakeUsbPort* p : m_ports)
        p->Release();
    releaseLater(m_observer);
}

void FakeUsbDev::changeSampleRate(int32_t rate)
{
    {
        std::lock_guard guard(m_lock);
        // The event carries no value, so the new rate is stored before the event is posted; an
        // observer that then calls getStatus() reads the new rate.
        m_status[kUsbStatusSampleRate] = rate;
    }
    AddRef();
    FakeDriverThread::instance().post([this] {
        callObserver(m_lock, m_observer,
            [](IUsbBulkDevObserver* o) { o->notify(kUsbEventStatusChanged, 0, nullptr); });
        Release();
    });
}

void FakeUsbDev::setStatusResult(HRESULT result)
{
    std::lock_guard guard(m_lock);
    m_statusResult = result;
}

IUsbBulkDevObserver* FakeUsbDev::observer()
{
    std::lock_guard guard(m_lock);
    return m_observer;
}

HRESULT FakeUsbDev::getPortList(uint32_t* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    *count = static_cast<uint32_t>(m_ports.size());
    return S_OK;
}

HRESULT FakeUsbDev::getPort(uint32_t index, IUsbBulkPort** port)
{
    if (!port)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    if (index >= m_ports.size()) {
        *port = nullptr;
        return E_INVALIDARG;
    }
    *port = m_ports[index];
    m_ports[index]->AddRef();
    return S_OK;
}

HRESULT FakeUsbDev::getStatus(uint32_t count, int32_t* status)
{
    if (!status)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    // A failing result leaves the caller's array untouched.
    if (m_statusResult < 0)
        return m_statusResult;
    // Copies no more than the fake holds; entries beyond kUsbStatusCount keep what the caller had
    // in them.
    std::memcpy(status, m_status.data(), std::min<size_t>(count, m_status.size()) * sizeof(int32_t));
    return S_OK;
}

HRESULT FakeUsbDev::setObserver(uint32_t mode, IUsbBulkDevObserver* observer)
{
    return setSingleObserver(m_lock, m_observer, mode, observer);
}

// ---- driver

FakeUsbBulk* FakeUsbBulk::create()
{
    return new FakeUsbBulk();
}

FakeUsbBulk::~FakeUsbBulk()
{
    for (Device& d : m_devices)
        d.dev->Release();
    releaseLater(m_observer);
}

void FakeUsbBulk::addDevice(uint16_t vendorId, uint16_t productId, FakeUsbDev* dev)
{
    dev->AddRef();
    std::lock_guard guard(m_lock);
    m_devices.push_back({ vendorId, productId, dev });
}

void FakeUsbBulk::removeDevices()
{
    std::vector<Device> gone;
    {
        std::lock_guard guard(m_lock);
        // The devices are swapped out under the lock and released after it, since a last Release
        // destroys the device with its ports and observer. No event is raised here.
        gone.swap(m_devices);
    }
    for (Device& d : gone)
        d.dev->Release();
}

void FakeUsbBulk::setListResult(HRESULT result)
{
    std::lock_guard guard(m_lock);
    m_listResult = result;
}

void FakeUsbBulk::raiseDevicesChanged()
{
    AddRef();
    FakeDriverThread::instance().post([this] {
        callObserver(
            m_lock, m_observer, [](IUsbBulkObserver* o) { o->notify(kUsbEventDevicesChanged, 0, nullptr); });
        Release();
    });
}

IUsbBulkObserver* FakeUsbBulk::observer()
{
    std::lock_guard guard(m_lock);
    return m_observer;
}

HRESULT FakeUsbBulk::getDeviceList(UsbBulkDeviceList* list)
{
    if (!list)
        return E_POINTER;
    *list = { 0, nullptr };
    std::lock_guard guard(m_lock);
    if (m_listResult < 0)
        return m_listResult;
    if (m_devices.empty())
        return S_OK;
    // Allocated with the COM allocator because the list passes to the caller, which frees it with
    // CoTaskMemFree.
    auto* records = static_cast<uint8_t*>(CoTaskMemAlloc(m_devices.size() * kUsbDeviceRecordSize));
    if (!records)
        return E_OUTOFMEMORY;
    std::memset(records, 0, m_devices.size() * kUsbDeviceRecordSize);
    for (size_t i = 0; i < m_devices.size(); ++i) {
        // Records follow the order of m_devices, so a record's position is also the index for
        // getDevice(). The fields are copied bytewise because they sit at fixed offsets in a raw
        // block.
        uint8_t* r = records + i * kUsbDeviceRecordSize;
        const uint32_t connected = 1;
        std::memcpy(r + kUsbRecordConnectedOffset, &connected, 4);
        std::memcpy(r + kUsbRecordVendorIdOffset, &m_devices[i].vendorId, 2);
        std::memcpy(r + kUsbRecordProductIdOffset, &m_devices[i].productId, 2);
    }
    *list = { static_cast<uint32_t>(m_devices.size()), records };
    return S_OK;
}

HRESULT FakeUsbBulk::getDevice(uint32_t index, IUsbBulkDev** dev)
{
    if (!dev)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    if (index >= m_devices.size()) {
        *dev = nullptr;
        return E_INVALIDARG;
    }
    *dev = m_devices[index].dev;
    (*dev)->AddRef();
    return S_OK;
}

HRESULT FakeUsbBulk::setObserver(uint32_t mode, IUsbBulkObserver* observer)
{
    return setSingleObserver(m_lock, m_observer, mode, observer);
}

// ---- class registration

namespace {

// Gives every CoCreateInstance caller the same driver object, so the test and the code it runs
// share one device list. Its reference keeps the driver alive while the factory exists.
class FakeDriverFactory final : public FakeComObject<IClassFactory> {
public:
    explicit FakeDriverFactory(FakeUsbBulk* driver)
        : FakeComObject(&IID_IClassFactory)
        , m_driver(driver)
    {
        m_driver->AddRef();
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Adds the caller's reference on success; an unknown interface gives E_NOINTERFACE and a
        // null pointer.
        return m_driver->QueryInterface(iid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~FakeDriverFactory() override { m_driver->Release(); }
    FakeUsbBulk* const m_driver;
};

} // namespace

FakeDriverRegistration::FakeDriverRegistration(FakeUsbBulk* driver)
{
    auto* factory = new FakeDriverFactory(driver);
    m_registered
        = CoRegisterClassObject(CLSID_UsbBulk, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie)
        >= 0;
    // COM holds its own reference after a successful registration, so this leaves the factory to
    // COM. After a failure it destroys the factory, which lets the driver go.
    factory->Release();
}

FakeDriverRegistration::~FakeDriverRegistration()
{
    // The cookie is valid only after a successful registration.
    if (m_registered)
        CoRevokeClassObject(m_cookie);
}

} // namespace memapi::test
