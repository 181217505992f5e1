// The central object's life: creation, interfaces, initialize and terminate, the service to
// the plug-ins and the callback objects.

#include "extension/core/QB_ZRPX.h"

#include <cstring>
#include <new>

#include "HostLinks.h"
#include "device/DeviceConstants.h"
#include "extension/HostServiceIds.h"
#include "extension/IActionService.h"
#include "extension/IAudioDriverInfo.h"
#include "extension/IIdleService.h"
#include "extension/IProjectNotificationService.h"
#include "extension/ITerminationCheck.h"
#include "extension/ITranslationService.h"
#include "extension/IZRPXHostApplication.h"
#include "extension/base/GlobalConstants.h"
#include "extension/core/ComRuntime.h"
#include "extension/core/HostVersion.h"
#include "extension/core/ModuleState.h"
#include "extension/core/OCustomPaneController.h"
#include "extension/core/OHWSetupController.h"
#include "extension/core/PValueContainer.h"
#include "extension/switcher/CDQSwitcherHigh.h"

namespace qb::extension {

using namespace Kolvarden;

// ---- callback objects ---------------------------------------------------------------------

HRESULT UsbBulkObserver::notify(uint32_t event, uint32_t, void*)
{
    if (event == kUsbEventDevicesChanged)
        owner_.handleUsbBulkChanged();
    return S_OK;
}

HRESULT UsbBulkDevObserver::notify(uint32_t, uint32_t, void*)
{
    return S_OK;
}

HRESULT MemObserver::onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t*)
{
    owner_.queueDeviceChange(address, channel, value);
    return S_OK;
}

HRESULT StatusObserver::onStatusChanged(uint32_t type, const void* data, int32_t value)
{
    return owner_.handleStatusChanged(type, data, value) ? S_OK : S_FALSE;
}

// ---- creation and interfaces ----------------------------------------------------------------

FUnknown* QB_ZRPX::createInstance(void*)
{
    if (QB_ZRPX* live = centralObject()) {
        live->addRef();
        return static_cast<IPluginBase*>(live);
    }
    auto* made = new (std::nothrow) QB_ZRPX;
    return made ? static_cast<IPluginBase*>(made) : nullptr;
}

QB_ZRPX::QB_ZRPX()
    : usbObserver_(*this)
    , memObserver_(*this)
    , statusObserver_(*this)
{
    detail::publish(this, static_cast<IOrvaneService*>(this));
}

QB_ZRPX::~QB_ZRPX()
{
    for (OCustomPaneController* controller : paneControllers_)
        controller->detachManager();
    for (OHWSetupController* controller : setupControllers_)
        controller->detachManager();
    clearProjectStates();
    detail::publish(nullptr, nullptr);
}

// ---- initialize -----------------------------------------------------------------------------

bool QB_ZRPX::readHostVersion(FUnknown* context)
{
    auto host = query<IZRPXHostApplication>(context);
    if (!host)
        return false;
    char8 name[257] = {};
    char8 version[257] = {};
    if (host->getName(name, sizeof name) != kResultOk || name[0] == 0)
        return false;
    host->getVersionText(version, sizeof version);
    const auto parsed = parseHostVersion(version);
    const HostCheck check = checkHost(name, parsed.value_or(HostVersion {}));
    if (!parsed || !check.supported)
        return false;
    newerPaneStyle_ = check.newerPaneStyle;
    legacyHostBuild_ = check.legacyHostBuild;
    return true;
}

tresult QB_ZRPX::initialize(FUnknown* context)
{
    if (context_ || !readHostVersion(context))
        return kResultFalse;
    locator_ = query<IZRPXHostAccess>(context);
    context_ = context;
    void* module = ownModuleHandle();
    if (auto translation = service<ITranslationService>())
        translation->loadTable(u"custompane_strings.xml", "Custompane", module);
    if (auto skin = service<ISkinService>(); skin && skin->loadSkin(kSkinResourceName, module) == kResultOk)
        skin_ = skin;

    comInitialized_ = comInitialize() >= 0;
    void* bulk = nullptr;
    if (comCreateInstance(CLSID_UsbBulk, IID_IUsbBulk, &bulk) >= 0)
        usbBulk_ = static_cast<IUsbBulk*>(bulk);
    findDevice();
    if (!usbBulk_)
        return kResultFalse;

    registerWithHost();
    raise(attachPanes_);
    if (!createMemAPIObject(&memApi_, &model_))
        return kResultFalse;
    // Without the device the server attaches when it is set up.
    memApi_->openDevice();
    return kResultOk;
}

void QB_ZRPX::findDevice()
{
    if (!usbBulk_)
        return;
    // Arrivals are watched even when no device is there yet, so that a device plugged in
    // later is seen.
    usbBulk_->setObserver(kUsbObserverRegister, &usbObserver_);
    for (int attempt = 0; attempt < 2 && !usbDevice_; ++attempt) {
        UsbBulkDeviceList list {};
        if (!readDeviceList(list))
            continue;
        for (uint32_t i = 0; i < list.count; ++i) {
            const uint8_t* record = list.records + size_t(i) * kUsbDeviceRecordSize;
            uint16_t product = 0;
            std::memcpy(&product, record + kUsbRecordProductIdOffset, sizeof product);
            if (product != qb::device::kUsbProductId)
                continue;
            std::memcpy(deviceRecord_.data(), record, kUsbDeviceRecordSize);
            IUsbBulkDev* device = nullptr;
            if (usbBulk_->getDevice(i, &device) >= 0 && device) {
                usbDevice_ = device;
                usbDevice_->setObserver(kUsbObserverRegister, &usbDevObserver_);
            }
            break;
        }
        taskMemFree(list.records);
    }
}

bool QB_ZRPX::readDeviceList(UsbBulkDeviceList& list)
{
    list = {};
    if (!usbBulk_ || usbBulk_->getDeviceList(&list) < 0) {
        taskMemFree(list.records);
        list = {};
        return false;
    }
    return list.records != nullptr || list.count == 0;
}

void QB_ZRPX::registerWithHost()
{
    if (auto idle = service<IIdleService>(); idle && idle->addIdleHandler(this) == kResultOk)
        idleRegistered_ = true;
    if (auto actions = service<IActionService>();
        actions && actions->registerActionHandler(static_cast<IActionHandler*>(this)) == kResultOk)
        actionRegistered_ = true;
    auto dependencies = service<IUpdateHandler>(kDependencyServiceIid);
    auto ports = service<IPortRegistry>();
    if (dependencies && ports) {
        dependencies->addDependent(ports, static_cast<IDependent*>(this));
        ports->registerNotification(this);
        portRegistry_ = ports;
        raise(deviceCheck_);
    }
    if (auto projects = service<IProjectNotificationService>();
        projects && projects->registerProjectNotification(this) == kResultOk)
        projectsRegistered_ = true;
}

bool QB_ZRPX::createMemAPIObject(IQBMemAPI** api, IModelService** model)
{
    *api = nullptr;
    if (model)
        *model = nullptr;
    void* first = nullptr;
    if (comCreateInstance(CLSID_MemAPI, IID_IQBMemAPI, &first) < 0 || !first)
        return false;
    auto* created = static_cast<IQBMemAPI*>(first);
    void* again = nullptr;
    const HRESULT hr = created->QueryInterface(IID_IQBMemAPI, &again);
    created->Release();
    if (hr < 0 || !again)
        return false;
    *api = static_cast<IQBMemAPI*>(again);
    if ((*api)->initialize() < 0) {
        (*api)->Release();
        *api = nullptr;
        return false;
    }
    if (!model)
        return true;
    void* service = nullptr;
    if ((*api)->QueryInterface(IID_IModelService, &service) < 0 || !service)
        return false;
    *model = static_cast<IModelService*>(service);
    return true;
}

// ---- terminate ------------------------------------------------------------------------------

tresult QB_ZRPX::terminate()
{
    if (flag(deviceOpen_))
        if (auto check = service<ITerminationCheck>(); check && !check->mayTerminate())
            return kResultFalse;
    if (projectsRegistered_) {
        if (auto projects = service<IProjectNotificationService>())
            projects->unregisterProjectNotification(this);
        projectsRegistered_ = false;
    }
    if (portRegistry_) {
        portRegistry_->unregisterNotification(this);
        if (auto dependencies = service<IUpdateHandler>(kDependencyServiceIid))
            dependencies->removeDependent(portRegistry_, static_cast<IDependent*>(this));
        portRegistry_.reset();
    }
    skin_.reset();
    if (actionRegistered_) {
        if (auto actions = service<IActionService>())
            actions->unregisterActionHandler(static_cast<IActionHandler*>(this));
        actionRegistered_ = false;
    }
    if (idleRegistered_) {
        if (auto idle = service<IIdleService>())
            idle->removeIdleHandler(this);
        idleRegistered_ = false;
    }
    detachCustomPanes();
    for (int slot = 0; slot < kWindowCount; ++slot)
        closeWindow(slot);
    releaseDevice();
    if (model_) {
        model_->Release();
        model_ = nullptr;
    }
    if (memApi_) {
        memApi_->Release();
        memApi_ = nullptr;
    }
    if (usbBulk_) {
        usbBulk_->setObserver(kUsbObserverRemove, &usbObserver_);
        usbBulk_->Release();
        usbBulk_ = nullptr;
    }
    if (usbDevice_) {
        usbDevice_->setObserver(kUsbObserverRemove, &usbDevObserver_);
        usbDevice_->Release();
        usbDevice_ = nullptr;
    }
    if (comInitialized_) {
        comUninitialize();
        comInitialized_ = false;
    }
    // A project must not call a storage notification that is going away.
    detachProject();
    locator_.reset();
    context_ = nullptr;
    clearProjectStates();
    return kResultOk;
}

// ---- service to the plug-ins ----------------------------------------------------------------

tresult QB_ZRPX::registerPlugin(IOrvanePlugin*)
{
    return kOrvaneServiceNotSupported;
}

tresult QB_ZRPX::unregisterPlugin(IOrvanePlugin*)
{
    return kOrvaneServiceNotSupported;
}

tresult QB_ZRPX::connectPlugin(IOrvanePlugin*)
{
    return kOrvaneServiceNotSupported;
}

tresult QB_ZRPX::createMemAPI(IQBMemAPI** out)
{
    if (!out)
        return 1;
    return createMemAPIObject(out, nullptr) ? 0 : 1;
}

tresult QB_ZRPX::releaseMemAPI(IQBMemAPI* memApi)
{
    if (!memApi)
        return 1;
    memApi->Release();
    return 0;
}

// ---- callbacks --------------------------------------------------------------------------------

bool QB_ZRPX::handleUsbBulkChanged()
{
    raise(deviceCheck_);
    return true;
}

bool QB_ZRPX::handleStatusChanged(uint32_t type, const void*, int32_t)
{
    switch (type) {
    case kMemStatusVersions:
        raise(deviceOpen_);
        return true;
    case kMemStatusSampleRate:
        raise(sampleRateCheck_);
        return true;
    case kMemStatusWord:
    case kMemStatusPresence:
        return true;
    default:
        return false;
    }
}

void QB_ZRPX::queueDeviceChange(uint16_t address, uint16_t unit, int32_t value)
{
    changes_.push(address, unit, value, nullptr);
}

} // namespace qb::extension
