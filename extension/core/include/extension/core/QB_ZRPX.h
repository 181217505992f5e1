#pragma once
// The extension's one central object. The host creates it through the module's "Service"
// class, initialises it with its host context and terminates it when it shuts the extension
// down. It links the host's services, the USB driver and the memory server; it connects,
// sets up and releases the device from the host's idle callback (a flag-driven state
// machine: the driver's and the server's callbacks only raise flags or queue changes), keeps
// the host's panes and windows in step with the device, serves the plug-ins' device objects
// and stores the device memory with the host's projects.
//
// Threads: every host call arrives on the host's main thread. The four observer objects are
// called on the driver's and the server's threads: they set one-byte flags, or queue a
// device change that the next idle pass handles on the main thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extension/IActionHandler.h"
#include "extension/IDeviceRegistry.h"
#include "extension/IHostWindow.h"
#include "extension/IIdleHandler.h"
#include "extension/IOrvaneService.h"
#include "extension/IPortRegistry.h"
#include "extension/IProjectNotification2.h"
#include "extension/IProjectStorageNotification.h"
#include "extension/ISkinService.h"
#include "extension/IZRPXHostAccess.h"
#include "extension/core/DeviceTables.h"
#include "extension/core/EmbeddedObserver.h"
#include "extension/core/OCustomPaneManager.h"
#include "extension/core/OHWSetupManager.h"
#include "framework/vst3/DeviceChangeQueue.h"
#include "memapi/IQBMemAPI.h"
#include "sdk/base/IPtr.h"
#include "sdk/base/IUpdateHandler.h"
#include "sdk/vst/IPluginBase.h"
#include "usb/IUsbBulk.h"

class CDQSwitcherHigh;

namespace Kolvarden {
class IProjectAttributes;
}

namespace qb::extension {

class QB_ZRPX;
class CustomPaneVstPlugin;
class OCustomPaneController;
class OHWSetupController;

// The state kept for a host project: the device memory as a scene blob (task memory, owned),
// the windows open and the hardware-setup page.
struct ProjectState {
    std::uint8_t* blob = nullptr;
    std::uint32_t size = 0;
    std::array<std::uint8_t, 8> windowOpen {}; // 0 hardware setup, 1 reverb, 2-7 channel rows 0-5
    std::int32_t tab = 0;

    ProjectState() = default;
    ProjectState(ProjectState&& other) noexcept;
    ProjectState& operator=(ProjectState&& other) noexcept;
    ~ProjectState() { reset(); }
    void reset();
};

// Where an effect sits on a device channel.
struct ChannelEffect {
    std::int32_t value = 0; // the insert patch: the effect's DSP instance + 1, 0 for none
    int position = 0; // kInsertNone, kInsertPost or kInsertPre
    int model = -1; // effect row: 0 strip, 1-4 amps; -1 none
};

// The value texts of a parameter as the server gives them (at most 512, of 256 characters).
void readParameterTexts(IQBMemAPI* api, std::uint16_t parameter, std::vector<std::u16string>& texts);

// The four callback objects: each hands its callback to the central object.
class UsbBulkObserver final : public EmbeddedObserver<IUsbBulkObserver, IID_IUsbBulkObserver> {
public:
    explicit UsbBulkObserver(QB_ZRPX& owner)
        : owner_(owner)
    {
    }
    // [driver-thread] Code 1 (devices came or went) asks for a device check. 0.
    HRESULT notify(uint32_t event, uint32_t arg, void* data) override;

private:
    QB_ZRPX& owner_;
};

class UsbBulkDevObserver final : public EmbeddedObserver<IUsbBulkDevObserver, IID_IUsbBulkDevObserver> {
public:
    // [driver-thread] Nothing to do; 0.
    HRESULT notify(uint32_t event, uint32_t arg, void* data) override;
};

class MemObserver final : public EmbeddedObserver<IMemObserver, IID_IMemObserver> {
public:
    explicit MemObserver(QB_ZRPX& owner)
        : owner_(owner)
    {
    }
    // [any-thread, lock held] Queues the change for the next idle pass.
    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t* text) override;

private:
    QB_ZRPX& owner_;
};

class StatusObserver final : public EmbeddedObserver<IStatusObserver, IID_IStatusObserver> {
public:
    explicit StatusObserver(QB_ZRPX& owner)
        : owner_(owner)
    {
    }
    // [receive-thread | driver-thread] S_OK when the type was known (0-3), S_FALSE otherwise.
    HRESULT onStatusChanged(uint32_t type, const void* data, int32_t value) override;

private:
    QB_ZRPX& owner_;
};

// Window slots of the extension, also the indexes of the project's window flags.
inline constexpr int kHWSetupWindow = 0;
inline constexpr int kReverbWindow = 1;
inline constexpr int kChannelWindowFirst = 2; // rows 0..5
inline constexpr int kWindowCount = 8;

class QB_ZRPX final : public Kolvarden::IPluginBase,
                      public Kolvarden::IActionHandler,
                      public Kolvarden::IDependent,
                      public Kolvarden::IPortRegistryNotification,
                      public Kolvarden::IIdleHandler,
                      public Kolvarden::IOrvaneService,
                      public Kolvarden::IProjectNotification2,
                      public Kolvarden::IProjectStorageNotification,
                      public Kolvarden::ICloseWindowNotification,
                      public OHWSetupManager,
                      public OCustomPaneManager {
public:
    // The module's creation function: the live object with one more reference, or a new one
    // (one reference for the caller); null when it cannot be made.
    static Kolvarden::FUnknown* createInstance(void* context);

    // FUnknown: the object itself for FUnknown and IPluginBase; IDependent,
    // IProjectNotification2, IOrvaneService, IIdleHandler and IProjectStorageNotification for
    // their parts. The other parts are handed out by registration only.
    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;
    Kolvarden::uint32 addRef() override;
    Kolvarden::uint32 release() override;

    // IPluginBase: kResultOk, or kResultFalse for an unknown or too old host, without a USB
    // driver or without a memory server (the host registrations then stay until terminate).
    Kolvarden::tresult initialize(Kolvarden::FUnknown* context) override;
    // kResultFalse, changing nothing, when the host says not now while the device is open.
    Kolvarden::tresult terminate() override;

    // IActionHandler: the hardware-setup action "Devices" / kHardwareDeviceName.
    Kolvarden::tresult onAction(
        const Kolvarden::char8* category, const Kolvarden::char8* name, Kolvarden::TBool query) override;
    // IDependent: changes of the port registry and of the host's channel tree.
    void update(Kolvarden::FUnknown* changed, Kolvarden::int32 message) override;
    // IPortRegistryNotification
    void onPortsChanged(Kolvarden::IPort* port) override;
    // IIdleHandler: one pass of the state machine.
    void onIdle() override;

    // IOrvaneService
    Kolvarden::tresult registerPlugin(Kolvarden::IOrvanePlugin* plugin) override;
    Kolvarden::tresult unregisterPlugin(Kolvarden::IOrvanePlugin* plugin) override;
    Kolvarden::tresult connectPlugin(Kolvarden::IOrvanePlugin* plugin) override;
    Kolvarden::tresult createMemAPI(IQBMemAPI** out) override;
    Kolvarden::tresult releaseMemAPI(IQBMemAPI* memApi) override;

    // IProjectNotification2 and IProjectStorageNotification
    void projectAttached(Kolvarden::FUnknown* project) override;
    void projectWillClose(Kolvarden::FUnknown* project) override;
    void projectWillLoad(Kolvarden::FUnknown* project) override;
    void projectClosed(Kolvarden::FUnknown* project) override;
    Kolvarden::tresult checkProjectModified(Kolvarden::FUnknown* project) override;
    void projectNotified(Kolvarden::FUnknown* project) override;
    void onProjectStorage(Kolvarden::FUnknown* project) override;

    // ICloseWindowNotification
    void onWindowClosed(Kolvarden::FUnknown* window) override;

    // OHWSetupManager
    bool hasHWSetupItem(const Kolvarden::char8* name) override;
    bool registerHWSetupValues(PValueContainer* container, Kolvarden::IPlugController* controller) override;
    bool onHWSetupValueChanged(Kolvarden::IHostValue* value, Kolvarden::int32 id) override;
    bool convertHWSetupText(Kolvarden::int32 parameter, Kolvarden::int32 ignored,
        const Kolvarden::char16* text, Kolvarden::int32* value) override;
    void forgetHWSetupValues(PValueContainer* container) override;

    // OCustomPaneManager
    bool openCustomPane(
        Kolvarden::FUnknown* parent, Kolvarden::FUnknown* controller, Kolvarden::int32 where) override;
    bool hasCustomPaneItem(const Kolvarden::char8* name, Kolvarden::int32 channelType) override;
    bool registerCustomPaneValues(PValueContainer* container, Kolvarden::int32 row) override;
    bool onCustomPaneValueChanged(
        Kolvarden::IHostValue* value, Kolvarden::int32 id, Kolvarden::int32 row) override;
    void forgetCustomPaneValues(PValueContainer* container, Kolvarden::int32 row) override;

    // [driver-thread] Devices came or went.
    bool handleUsbBulkChanged();
    // [any-thread] The server's status: type 1 (versions) opens the device for the state
    // machine, 3 (rate) asks for a rate check; 0 and 2 need nothing. False for other types.
    bool handleStatusChanged(uint32_t type, const void* data, int32_t value);
    // [any-thread, lock held] A device change, queued for the next idle pass.
    void queueDeviceChange(uint16_t address, uint16_t unit, int32_t value);
    // [main-thread] A device change: the pane values and hosted effects follow it. True when
    // a host value changed.
    bool handleValueChanged(uint16_t address, uint16_t unit, int32_t value);

    // [main-thread] The hardware-setup window is asked for (the host's device set-up): it opens
    // on the next idle pass, or comes to the front when it is open.
    void requestHWSetupWindow();

    // What tests and the host's harness may look at.
    bool deviceOpen() const { return flag(deviceOpen_); }
    bool effectsEnabled() const { return flag(effectsEnabled_); }
    bool ownsDevice() const;
    bool newerPaneStyle() const { return newerPaneStyle_; }
    bool legacyHostBuild() const { return legacyHostBuild_; }
    Kolvarden::FUnknown* window(int slot) const;
    CustomPaneVstPlugin* hostedEffect(int slot) const;

private:
    QB_ZRPX();
    ~QB_ZRPX();

    using Flag = std::atomic<std::uint8_t>;
    static bool flag(const Flag& f) { return f.load(std::memory_order_acquire) != 0; }
    static void raise(Flag& f) { f.store(1, std::memory_order_release); }
    static bool take(Flag& f) { return f.exchange(0, std::memory_order_acq_rel) != 0; }

    // initialize's steps
    bool readHostVersion(Kolvarden::FUnknown* context);
    void registerWithHost();
    bool createMemAPIObject(IQBMemAPI** api, IModelService** model);
    void findDevice();
    bool readDeviceList(UsbBulkDeviceList& list);

    // The state machine
    bool checkDeviceState(bool& wanted);
    bool isOwnAsioDriverSelected();
    bool isDevicePresent();
    bool setupDevice();
    bool continueSetup();
    bool releaseDevice();
    void sendVersionRequest();
    void handleQueuedChanges();
    void requestAllWindowsClosed();
    void toggleWindow(int slot);

    // Host channels and panes
    std::vector<Kolvarden::IPtr<Kolvarden::FUnknown>> hostChannels() const;
    void detachCustomPanes();
    void updateChannelPanes();
    void updateEffectsEnabled();
    int countInputChannels() const;
    int matchChannelPorts(Kolvarden::FUnknown* channel) const;
    void clearChannel(int channel);
    void writeChannelPairFlags(int channel, bool pair);
    bool writeMemoryIfChanged(int channel, int parameter, std::int32_t value);
    // handleValueChanged's work, with followingDevice_ set.
    bool followDeviceChange(uint16_t address, uint16_t unit, int32_t value);
    // [main-thread] f(), with followingDevice_ set while it runs (and left set when it was).
    template <class F> bool whileFollowingDevice(F&& f)
    {
        const bool outer = !followingDevice_;
        followingDevice_ = true;
        const bool result = f();
        if (outer)
            followingDevice_ = false;
        return result;
    }

    // Windows
    Kolvarden::IPtr<Kolvarden::FUnknown> showWindow(Kolvarden::FUnknown* window, const char* title);
    Kolvarden::FUnknown* openReverbEditor(int index);
    Kolvarden::FUnknown* openHWSetupWindow();
    Kolvarden::FUnknown* openChannelEffectEditor(int row);
    void closeWindow(int slot);
    void bringToFront(int slot);

    void setReverbEditorValues(Kolvarden::int32 open);

    // Values
    static constexpr std::uint16_t kNoParameter = 0xFFFF;
    const Kolvarden::char16* const* optionTexts(std::uint16_t parameter, Kolvarden::int32* defaultValue);
    bool createHWSetupValue(
        Kolvarden::int32 id, PValueContainer* container, Kolvarden::IPlugController* controller);
    bool createCustomPaneValue(Kolvarden::int32 row, PValueContainer* container, Kolvarden::int32 id);
    static ParamUnit hwSetupParameter(Kolvarden::int32 id);
    bool syncValueFromMemory(Kolvarden::IHostValue* value, int parameter, int channel);
    bool setContainerValue(
        PValueContainer* container, Kolvarden::int32 id, Kolvarden::int32 value, bool notify);
    int channelForUnit(int unit);
    PValueContainer* rowContainer(int row) const;
    void refreshReverbTimeTexts();
    void refreshMatrixRows(Kolvarden::int32 row);

    // Hosted and channel effects
    void loadHostedEffects();
    void releaseHostedEffects();
    void setHostedEffectsSampleRate(std::int32_t rate);
    int hostedEffectOfRow(int row) const;
    bool attachHostedEffect(int slot, int unit, IQBMemAPI* api, int row);
    bool detachHostedEffect(int slot);
    Kolvarden::FUnknown* createHostedEditorWindow(int slot);
    bool findChannelEffect(int channel, ChannelEffect& effect);
    bool findChannelWithEffectValue(std::int32_t value, int count, int effectRow, int& channel);
    bool assignChannelEffect(int channel, int position, int effectRow, std::int32_t& value);
    void changeInsertMode(Kolvarden::IHostValue* value, int row, Kolvarden::int32 position);
    void changeEffectType(int row, Kolvarden::int32 model);
    bool selectReverbEffect(std::int32_t type);
    bool selectAmpEffect(int row, std::int32_t type);
    int currentAmpUnit() const;
    bool followEffectPatch(
        std::uint16_t parameter, std::uint16_t unit, std::int32_t value, int row, bool pair, int& position);

    // Projects
    void storeProjectState(ProjectState&& record, Kolvarden::FUnknown* project);
    const ProjectState* findProjectState(Kolvarden::FUnknown* project) const;
    void removeProjectState(Kolvarden::FUnknown* project);
    void clearProjectStates();
    bool captureProjectState(ProjectState& record);
    bool captureDefaultProjectState(ProjectState& record);
    void sendDefaultScene();
    bool saveProjectData(Kolvarden::FUnknown* project, const ProjectState& record);
    bool loadProjectData(Kolvarden::FUnknown* project, ProjectState& record);
    static bool readMemAPIBlob(Kolvarden::IProjectAttributes* store, ProjectState& record);
    static bool writeWindowState(Kolvarden::IProjectAttributes* store, const ProjectState& record);
    static bool readWindowState(Kolvarden::IProjectAttributes* store, ProjectState& record);
    bool applyProjectState(const ProjectState& record);
    void loadPendingProject();
    bool applyCurrentProject();
    void detachProject();
    // Whether the current project has a record, or one is being loaded for it.
    bool currentProjectHasState() const;
    // Whether the device holds the current project's state: open, and nothing of the
    // project's is still to be applied.
    bool deviceHoldsCurrentProject() const;
    // The live state becomes the current project's record while the device holds it.
    void keepCurrentProjectState();

    // The host's service of that id from the locator, or none.
    template <class I> Kolvarden::IPtr<I> service(const Kolvarden::TUID id = I::iid) const
    {
        void* obj = nullptr;
        if (!locator_ || locator_->getInterface(id, &obj) != Kolvarden::kResultOk || !obj)
            return {};
        return Kolvarden::IPtr<I>::adopt(static_cast<I*>(obj));
    }

    std::atomic<std::int32_t> refCount_ { 1 };
    UsbBulkObserver usbObserver_;
    UsbBulkDevObserver usbDevObserver_;
    MemObserver memObserver_;
    StatusObserver statusObserver_;

    // Device link
    IUsbBulk* usbBulk_ = nullptr;
    IUsbBulkDev* usbDevice_ = nullptr;
    std::array<std::uint8_t, kUsbDeviceRecordSize> deviceRecord_ {};
    IQBMemAPI* memApi_ = nullptr;
    IModelService* model_ = nullptr;
    std::unique_ptr<CDQSwitcherHigh> switcher_;
    // A switcher whose request the application has not answered yet; taken over by the
    // switcher once it owns the device.
    std::unique_ptr<CDQSwitcherHigh> pendingSwitcher_;
    bool comInitialized_ = false;

    // Host links
    Kolvarden::FUnknown* context_ = nullptr;
    Kolvarden::IPtr<Kolvarden::IZRPXHostAccess> locator_;
    Kolvarden::IPtr<Kolvarden::IPortRegistry> portRegistry_;
    Kolvarden::IPtr<Kolvarden::FUnknown> channelTree_;
    Kolvarden::IPtr<Kolvarden::ISkinService> skin_;
    bool idleRegistered_ = false;
    bool actionRegistered_ = false;
    bool projectsRegistered_ = false;
    bool skinObjectGiven_ = false;
    bool newerPaneStyle_ = false;
    bool legacyHostBuild_ = false;

    // Panes and windows
    std::array<Kolvarden::IPtr<Kolvarden::FUnknown>, kWindowCount> windows_;
    PValueContainer* hwContainer_ = nullptr;
    std::array<PValueContainer*, kHostRowCount> rowContainers_ {};
    std::int32_t hwSetupTab_ = 0;
    // The controllers this object made that the host still holds (not held here): told when
    // this object goes, as the host may keep them longer.
    std::vector<OCustomPaneController*> paneControllers_;
    std::vector<OHWSetupController*> setupControllers_;
    // The hosted effects, each one reference held; null where none could be loaded.
    std::array<CustomPaneVstPlugin*, kHostedEffectCount> slots_ {};

    // Projects
    Kolvarden::IPtr<Kolvarden::FUnknown> currentProject_;
    Kolvarden::IPtr<Kolvarden::FUnknown> loadingProject_;
    std::map<Kolvarden::FUnknown*, ProjectState> projectStates_; // by project identity

    // Request and state flags
    Flag deviceCheck_ { 0 };
    Flag setup_ { 0 };
    Flag release_ { 0 };
    Flag deviceOpen_ { 0 };
    Flag firstConnection_ { 0 };
    Flag refreshAll_ { 0 };
    Flag detachPanes_ { 0 };
    Flag attachPanes_ { 0 };
    Flag rebuildPanes_ { 0 };
    Flag portsChanged_ { 0 };
    Flag reverbWindowReopen_ { 0 };
    std::array<Flag, kWindowCount> windowToggle_ {};
    std::array<Flag, kHostRowCount> channelWindowReopen_ {};
    Flag sampleRateCheck_ { 0 };
    Flag effectsEnabled_ { 0 };
    Flag reverbTimeTexts_ { 0 };
    Flag projectLoadPending_ { 0 };
    Flag projectApplyPending_ { 0 };

    // Polls the firmware version every kVersionPollCalls idle passes while set up, not open.
    std::int32_t versionPollCount_ = 1;
    std::int32_t lastInputChannelCount_ = 0;

    qb::framework::vst3::DeviceChangeQueue changes_;
    std::vector<qb::framework::vst3::DeviceChangeQueue::Entry> changeBatch_;
    // [main-thread] Set while a device change or a value read from the memory is copied into
    // the host values: their change handlers then write nothing back. The value may be older
    // than the device's state, and writing it back would undo a newer one (an effect moved
    // back is also reset).
    bool followingDevice_ = false;
};

} // namespace qb::extension
