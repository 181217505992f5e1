#include "memapi/device/ModelService.h"

#include <algorithm>
#include <new>

#include "QueryOwnInterface.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/DeviceCommand.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/UsbBulkLink.h"
#include "text/Trace.h"

namespace qb::mem {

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
    {
        std::lock_guard guard(deviceLock_);
        delete cmd_.exchange(nullptr);
        link_.reset();
    }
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
    std::lock_guard guard(deviceLock_);
    if (!link_ || !link_->attachDevice())
        return E_FAIL;
    IUsbBulkPort* port = link_->port();
    if (CmdSendThread* cmd = cmd_.load()) {
        cmd->output().setPort(port);
        return S_OK;
    }
    try {
        cmd_ = new CmdSendThread(port, options_);
    } catch (const std::bad_alloc&) {
        link_->detachDevice();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ModelService::closeDevice()
{
    std::lock_guard guard(deviceLock_);
    if (!link_)
        return E_FAIL;
    if (CmdSendThread* cmd = cmd_.load())
        cmd->output().setPort(nullptr);
    link_->detachDevice();
    return S_OK;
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
