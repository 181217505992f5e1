#include "memapi/device/ModelService.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "QueryOwnInterface.h"
#include "com/ErrorReason.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/DeferredRelease.h"
#include "memapi/device/DeviceCommand.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/UsbBulkLink.h"
#include "text/Trace.h"

namespace qb::mem {

namespace {

// Walks of the observer lists running on this thread, and the driver objects that an open or
// close inside one of those callbacks let go: they are released once the outermost walk has
// given up the service's lock, which the driver's thread may be waiting for meanwhile.
thread_local int t_walkDepth = 0;
thread_local DeferredRelease* t_afterWalk = nullptr;

void releaseOutsideCallbacks(DeferredRelease& later)
{
    if (t_walkDepth == 0) {
        later.run();
        return;
    }
    if (!t_afterWalk)
        t_afterWalk = new DeferredRelease;
    later.moveTo(*t_afterWalk);
}

} // namespace

// --- fan-out ---------------------------------------------------------------------------------

ModelService::MeterFanOut::MeterFanOut(ModelService& service)
    : service_(service)
{
    qb::text::trace("MeterObserver::MeterObserver() Constructor called - useCount: 1\n");
}

HRESULT ModelService::MeterFanOut::QueryInterface(REFIID iid, void** out)
{
    return queryOwnInterface<IMeterObserver>(this, IID_IMeterObserver, iid, out);
}

HRESULT ModelService::MeterFanOut::onMeterValues(const int32_t* values, uint32_t count)
{
    service_.walk(service_.meters_, [&](IMeterObserver* o) { o->onMeterValues(values, count); });
    return S_OK;
}

ModelService::StatusFanOut::StatusFanOut(ModelService& service)
    : service_(service)
{
    qb::text::trace("StatusObserver::StatusObserver() Constructor called - useCount: 1\n");
}

HRESULT ModelService::StatusFanOut::QueryInterface(REFIID iid, void** out)
{
    return queryOwnInterface<IStatusObserver>(this, IID_IStatusObserver, iid, out);
}

HRESULT ModelService::StatusFanOut::onStatusChanged(uint32_t type, const void* data, int32_t value)
{
    // The device path follows the device before the clients hear of it.
    if (type == kMemStatusPresence)
        service_.followPresence(value != 0);
    service_.walk(service_.statuses_, [&](IStatusObserver* o) { o->onStatusChanged(type, data, value); });
    return S_OK;
}

template <class T> HRESULT ModelService::add(ObserverList<T>& list, T* observer)
{
    std::lock_guard guard(lock_);
    try {
        list.entries.push_back(observer);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

template <class T> HRESULT ModelService::remove(ObserverList<T>& list, T* observer)
{
    std::lock_guard guard(lock_);
    if (list.walks == 0) {
        std::erase(list.entries, observer);
        return S_OK;
    }
    // A walk of this list is running further up this thread's stack: keep the indexes.
    for (T*& entry : list.entries)
        if (entry == observer && observer) {
            entry = nullptr;
            list.holes = true;
        }
    return S_OK;
}

template <class T, class Call> void ModelService::walk(ObserverList<T>& list, const Call& call)
{
    ++t_walkDepth;
    {
        std::lock_guard guard(lock_);
        ++list.walks;
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (T* observer = list.entries[i])
                call(observer);
        if (--list.walks == 0 && list.holes) {
            std::erase(list.entries, nullptr);
            list.holes = false;
        }
    }
    if (--t_walkDepth == 0 && t_afterWalk) {
        DeferredRelease* pending = std::exchange(t_afterWalk, nullptr);
        pending->run();
        delete pending;
    }
}

// --- life ------------------------------------------------------------------------------------

ModelService* ModelService::create(IQBMemAPI* owner, const WorkerOptions& options)
{
    try {
        return new ModelService(owner, options);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ModelService::ModelService(IQBMemAPI* owner, const WorkerOptions& options)
    : owner_(owner)
    , options_(options)
    , meterFanOut_(*this)
    , statusFanOut_(*this)
{
    qb::text::trace("ModelService::ModelService() Constructor called - useCount: 1\n");
    link_ = std::make_unique<UsbBulkLink>(owner, &meterFanOut_, &statusFanOut_, options);
}

ModelService::~ModelService() = default;

void ModelService::destroy()
{
    // Nothing from the device reaches the owner while the rest comes down.
    link_->stopReceiving();
    CmdSendThread* cmd = nullptr;
    {
        std::lock_guard guard(deviceLock_);
        closing_ = true;
        wantOpen_ = false;
        cmd = cmd_.exchange(nullptr);
    }
    // No lock held from here on. The link first waits out driver callbacks (which may call
    // open or close, find the service closing, and leave nothing behind); the command path
    // then writes what is still queued through the port it holds itself.
    link_->shutdown();
    delete cmd;
    link_.reset();
    delete this;
}

HRESULT ModelService::QueryInterface(REFIID iid, void** out)
{
    return owner_->QueryInterface(iid, out);
}

ULONG ModelService::AddRef()
{
    return owner_->AddRef();
}

ULONG ModelService::Release()
{
    return owner_->Release();
}

HRESULT ModelService::innerQueryInterface(REFIID iid, void** out)
{
    return queryOwnInterface<IModelService>(this, IID_IModelService, iid, out);
}

bool ModelService::isOwnThread() const
{
    CmdSendThread* cmd = cmd_.load();
    return (link_ && link_->ownsCurrentThread()) || (cmd && cmd->ownsCurrentThread());
}

// --- observers -------------------------------------------------------------------------------

HRESULT ModelService::addMeterObserver(IMeterObserver* observer)
{
    return add(meters_, observer);
}

HRESULT ModelService::removeMeterObserver(IMeterObserver* observer)
{
    return remove(meters_, observer);
}

HRESULT ModelService::addStatusObserver(IStatusObserver* observer)
{
    return add(statuses_, observer);
}

HRESULT ModelService::removeStatusObserver(IStatusObserver* observer)
{
    return remove(statuses_, observer);
}

// --- device ----------------------------------------------------------------------------------

HRESULT ModelService::openDevice()
{
    DeferredRelease later;
    const HRESULT hr = openLocked(later);
    releaseOutsideCallbacks(later);
    return hr;
}

HRESULT ModelService::openLocked(DeferredRelease& later)
{
    std::lock_guard guard(deviceLock_);
    if (closing_ || !link_)
        return E_FAIL;
    // A link that is not whole would take the device and never hear it, or never reach it: the
    // client is told why instead.
    if (const std::string problem = link_->problem(); !problem.empty())
        return failBecause(problem);
    if (!link_->attachDevice(later))
        return E_FAIL;
    CmdSendThread* cmd = cmd_.load();
    if (!cmd) {
        // Made without the port, so that a path that is not whole comes down again (stopping and
        // joining what did start) without a word with the driver, whose thread may wait for
        // this lock.
        std::unique_ptr<CmdSendThread> made;
        try {
            made = std::make_unique<CmdSendThread>(nullptr, options_);
        } catch (const std::bad_alloc&) {
            link_->detachDevice(later);
            return E_FAIL;
        }
        if (const std::string problem = made->threadsProblem(); !problem.empty()) {
            made.reset();
            link_->detachDevice(later);
            return failBecause(problem);
        }
        cmd = made.release();
        cmd_ = cmd;
    }
    cmd->output().setPort(link_->port(), later);
    wantOpen_ = true;
    stale_ = false;
    return S_OK;
}

HRESULT ModelService::failBecause(const std::string& problem)
{
    qb::text::trace("ModelService: the device is not opened: %s\n", problem.c_str());
    CoSetErrorReason(problem);
    return E_FAIL;
}

HRESULT ModelService::closeDevice()
{
    DeferredRelease later;
    const HRESULT hr = closeLocked(later);
    releaseOutsideCallbacks(later);
    return hr;
}

HRESULT ModelService::closeLocked(DeferredRelease& later)
{
    std::lock_guard guard(deviceLock_);
    if (!link_ || closing_)
        return E_FAIL;
    wantOpen_ = false;
    if (CmdSendThread* cmd = cmd_.load())
        cmd->output().setPort(nullptr, later);
    link_->detachDevice(later);
    return S_OK;
}

void ModelService::followPresence(bool present)
{
    DeferredRelease later;
    followPresenceLocked(present, later);
    releaseOutsideCallbacks(later);
}

void ModelService::followPresenceLocked(bool present, DeferredRelease& later)
{
    std::lock_guard guard(deviceLock_);
    if (closing_ || !wantOpen_ || !link_)
        return;
    if (!present) {
        // The port now belongs to a device that left (or dropped it): writes to it fail.
        stale_ = true;
        return;
    }
    if (!stale_)
        return;
    // Back after a restart or a replug: the client asked for an open device, so reopen it.
    if (!link_->attachDevice(later))
        return;
    stale_ = false;
    if (CmdSendThread* cmd = cmd_.load())
        cmd->output().setPort(link_->port(), later);
}

HRESULT ModelService::getSampleRate(int32_t* rate)
{
    if (!rate)
        return E_POINTER;
    return link_ && link_->readSampleRate(*rate) ? S_OK : E_FAIL;
}

HRESULT ModelService::isDeviceConnected()
{
    if (!link_)
        return E_FAIL;
    return link_->isDevicePresent() ? S_OK : S_FALSE;
}

// --- commands --------------------------------------------------------------------------------

HRESULT ModelService::stopMeters()
{
    CmdSendThread* cmd = cmd_.load();
    return cmd && cmd->sendImmediate(kCmdMeterStop, nullptr, 0) ? S_OK : E_FAIL;
}

HRESULT ModelService::startMeters()
{
    return sendCommand(kCmdMeterStart, nullptr, 0);
}

HRESULT ModelService::sendCommand(uint32_t type, const void* payload, int32_t length)
{
    if (type != kCmdStatusCommand)
        return queueCommand(type, payload, length, false);
    CmdSendThread* cmd = cmd_.load();
    return cmd && cmd->sendImmediate(type, payload, length) ? S_OK : E_FAIL;
}

HRESULT ModelService::queueCommand(uint32_t type, const void* payload, int32_t length, bool batch)
{
    CmdSendThread* cmd = cmd_.load();
    if (!cmd || !cmd->enqueue(type, payload, length, batch))
        return E_FAIL;
    if (type == kCmdStore)
        owner_->clearModified();
    return S_OK;
}

bool ModelService::writeImmediate(const ParamCommandData& command)
{
    CmdSendThread* cmd = cmd_.load();
    return cmd && cmd->sendImmediate(kCmdParamChange, &command, 0);
}

} // namespace qb::mem
