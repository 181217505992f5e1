// Project data: the device memory and the window state kept per host project, stored in the
// project's attributes when the host saves it and applied when it becomes current again.

#include "extension/core/QB_ZRPX.h"

#include <cstdio>
#include <cstring>

#include "HostLinks.h"
#include "extension/IHostProject.h"
#include "extension/IProjectAttributes.h"
#include "extension/core/ComRuntime.h"
#include "extension/core/PValueContainer.h"
#include "extension/core/ValueIds.h"

namespace qb::extension {

using namespace Kolvarden;
namespace mem = qb::mem;

namespace {

// Keeps one record per host project, made of a device scene, the open windows and the chosen setup
// tab, and moves it between device, record map and project attributes. A loading project is only
// noted at first; loadPendingProject or onProjectStorage reads it into the map, and
// applyCurrentProject sends the record to the device. The device's memory may be captured for the
// current project only while deviceHoldsCurrentProject is true, otherwise another scene would
// replace the project's own. A record owns its scene block and frees it in reset.
constexpr char kSectionKey[] = "QB318";
constexpr char kSceneKey[] = "MemAPI";
constexpr char kWindowCountKey[] = "WindowState-Size";
constexpr char kWindowKey[] = "WindowState";
constexpr char kTabKey[] = "WindowHWSetupTab";
// A stored scene larger than this is not one of the device's: it is refused unread.
constexpr uint32 kMaxSceneBytes = 16u << 20;
constexpr int32 kLastTab = 4;

bool setAttributeInt(IProjectAttributes* store, const char* key, int64 value)
{
    HostVariant v;
    v.type = HostVariant::kInteger;
    v.intValue = value;
    return store->setVariant(key, &v) == kResultOk;
}

// A project's device data that cannot be used: the user hears of it, and the device keeps
// what it holds rather than lose it to the default scene.
void reportProjectData(const char* problem)
{
    std::fprintf(
        stderr, "qb318_extension: the project's device data %s; the device keeps its memory\n", problem);
}

bool getAttributeInt(IProjectAttributes* store, const char* key, int32& out)
{
    HostVariant v;
    if (store->getVariant(key, &v) != kResultOk)
        return false;
    // Only the low 32 bits are kept, so 0x100000002 reads as 2. An attribute of another kind reads
    // as 0 but still counts as present.
    out = v.is(HostVariant::kInteger) ? int32(uint32(uint64(v.intValue))) : 0;
    v.clear();
    return true;
}

} // namespace

// ---- records ----------------------------------------------------------------------------------

void ProjectState::reset()
{
    // Frees the scene only; windowOpen and tab keep their values, so readMemAPIBlob can call this
    // without disturbing them.
    taskMemFree(blob);
    blob = nullptr;
    size = 0;
}

// The source is left with a null block and size 0, so one scene block has one owner.
ProjectState::ProjectState(ProjectState&& other) noexcept
    : blob(std::exchange(other.blob, nullptr))
    , size(std::exchange(other.size, 0))
    , windowOpen(other.windowOpen)
    , tab(other.tab)
{
}

ProjectState& ProjectState::operator=(ProjectState&& other) noexcept
{
    // Without this check a self-assignment would free the scene and leave the record empty.
    if (this != &other) {
        reset();
        blob = std::exchange(other.blob, nullptr);
        size = std::exchange(other.size, 0);
        windowOpen = other.windowOpen;
        tab = other.tab;
    }
    return *this;
}

void QB_ZRPX::storeProjectState(ProjectState&& record, FUnknown* project)
{
    // The map is keyed by identity, so any interface of a project finds the same record. A null
    // project is dropped, and a record already stored under the key frees its scene when the new
    // one is moved in.
    FUnknown* key = identity(project);
    if (key)
        projectStates_[key] = std::move(record);
}

const ProjectState* QB_ZRPX::findProjectState(FUnknown* project) const
{
    // The result points into the map and is not a copy; do not use it after the project's record
    // is removed or the map is cleared.
    auto it = projectStates_.find(identity(project));
    return it == projectStates_.end() ? nullptr : &it->second;
}

void QB_ZRPX::removeProjectState(FUnknown* project)
{
    projectStates_.erase(identity(project));
}

void QB_ZRPX::clearProjectStates()
{
    projectStates_.clear();
}

bool QB_ZRPX::captureProjectState(ProjectState& record)
{
    // The record is emptied first, so a caller that gets false does not see an older scene.
    record = ProjectState {};
    if (!memApi_)
        return false;
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    if (memApi_->getCurrentScene(&blob, &size, false) < 0)
        return false;
    // The block now belongs to the record, which releases it with taskMemFree.
    record.blob = blob;
    record.size = size;
    for (int slot = 0; slot < kWindowCount; ++slot)
        record.windowOpen[size_t(slot)] = windows_[size_t(slot)] ? 1 : 0;
    record.tab = hwSetupTab_;
    return true;
}

bool QB_ZRPX::captureDefaultProjectState(ProjectState& record)
{
    record = ProjectState {};
    IQBMemAPI* fresh = nullptr;
    // The default scene comes from a separate memory object, so the device's own memory is not
    // touched by building it.
    if (!createMemAPIObject(&fresh, nullptr))
        return false;
    // The pairing and fader link of each channel are carried over from the device, so a project
    // without data of its own does not undo them. A value that cannot be read stays at the fresh
    // object's default.
    for (int channel = 0; channel < kDeviceChannelCount; ++channel)
        for (uint16 parameter : { uint16(mem::ChPairOnf), uint16(mem::ChFaderLinkOnf) }) {
            int32_t value = 0;
            if (memApi_ && memApi_->getValue(parameter, uint16(channel), &value, 0) >= 0)
                fresh->setValue(parameter, uint16(channel), value, 0, 0, true);
        }
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    if (fresh->getCurrentScene(&blob, &size, false) >= 0) {
        record.blob = blob;
        record.size = size;
    }
    record.tab = hwSetupTab_;
    fresh->Release();
    return record.blob != nullptr;
}

void QB_ZRPX::sendDefaultScene()
{
    ProjectState record;
    if (captureDefaultProjectState(record) && memApi_)
        memApi_->setCurrentScene(record.blob, record.size, 2);
}

// ---- the project section ------------------------------------------------------------------------

bool QB_ZRPX::saveProjectData(FUnknown* project, const ProjectState& record)
{
    // Everything needed is checked before anything is written, so a record without a scene leaves
    // a section already in the project as it was.
    auto store = locate<IProjectAttributes>(locator_.get());
    auto storage = query<IProjectAttributeStorage>(project);
    if (!store || !storage || !record.blob || record.size == 0)
        return false;
    // The store is filled before it is attached under the section key, so the project receives a
    // complete section.
    store->setBinaryData(kSceneKey, record.blob, record.size);
    writeWindowState(store, record);
    HostVariant v;
    v.type = HostVariant::kObject;
    v.object = store.get();
    return storage->setAttribute(kSectionKey, &v) == kResultOk;
}

bool QB_ZRPX::loadProjectData(FUnknown* project, ProjectState& record)
{
    record = ProjectState {};
    auto storage = query<IProjectAttributeStorage>(project);
    if (!storage)
        return false;
    HostVariant v;
    // False means the project has no section, and loadPendingProject then takes the default state.
    // Data that is present but unusable returns true instead, so the default scene does not
    // replace what the device holds.
    if (storage->getAttribute(kSectionKey, &v) != kResultOk)
        return false;
    auto store
        = v.is(HostVariant::kObject) ? query<IProjectAttributes>(v.object) : IPtr<IProjectAttributes>();
    // The store has taken its own reference by now, so the variant can let go of the object.
    v.clear();
    // The section is there but unreadable: a record without a scene, so nothing is applied.
    if (!store) {
        reportProjectData("is not a section of attributes");
        return true;
    }
    // The window state is read even when the scene is not usable; applyProjectState then skips the
    // scene and still restores windows and tab.
    readMemAPIBlob(store, record);
    readWindowState(store, record);
    return true;
}

bool QB_ZRPX::readMemAPIBlob(IProjectAttributes* store, ProjectState& record)
{
    record.reset();
    const uint32 size = store->getBinaryDataSize(kSceneKey);
    if (size == 0) {
        // A store answers an empty block exactly, and a missing one not at all.
        uint8_t none = 0;
        reportProjectData(store->getBinaryData(kSceneKey, &none, 0) == kResultOk ? "is empty" : "is missing");
        return false;
    }
    if (size > kMaxSceneBytes) {
        char problem[64];
        std::snprintf(problem, sizeof problem, "is too large (%u bytes)", unsigned(size));
        reportProjectData(problem);
        return false;
    }
    auto* blob = static_cast<uint8_t*>(taskMemAlloc(size));
    if (!blob) {
        reportProjectData("does not fit into memory");
        return false;
    }
    // The block is handed to the record only after a full read, so on failure it has to be freed
    // here.
    if (store->getBinaryData(kSceneKey, blob, size) != kResultOk) {
        taskMemFree(blob);
        reportProjectData("cannot be read");
        return false;
    }
    record.blob = blob;
    record.size = size;
    return true;
}

bool QB_ZRPX::writeWindowState(IProjectAttributes* store, const ProjectState& record)
{
    // The count is written first and the windows follow as WindowState-0, WindowState-1 and so on.
    // Failures of single windows are not reported: the result is true once the count or the tab
    // was stored.
    const bool sized = setAttributeInt(store, kWindowCountKey, kWindowCount);
    if (sized)
        for (int i = 0; i < kWindowCount; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "%s-%d", kWindowKey, i);
            setAttributeInt(store, key, record.windowOpen[size_t(i)]);
        }
    const bool tab = setAttributeInt(store, kTabKey, record.tab);
    return sized || tab;
}

bool QB_ZRPX::readWindowState(IProjectAttributes* store, ProjectState& record)
{
    record.windowOpen = {};
    int32 count = 0;
    // Bounded by the stored count and by kWindowCount. With a stored count of 3, slots 0 to 2 are
    // read and the rest stay closed; a negative count reads none.
    if (getAttributeInt(store, kWindowCountKey, count))
        for (int i = 0; i < count && i < kWindowCount; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "%s-%d", kWindowKey, i);
            int32 open = 0;
            if (getAttributeInt(store, key, open))
                record.windowOpen[size_t(i)] = open != 0 ? 1 : 0;
        }
    int32 tab = 0;
    const bool read = getAttributeInt(store, kTabKey, tab);
    // Tabs 0 to 4 are accepted; a stored 5 or -1 falls back to 0.
    record.tab = tab < 0 || tab > kLastTab ? 0 : tab;
    return read;
}

// ---- applying a project ---------------------------------------------------------------------------

bool QB_ZRPX::applyProjectState(const ProjectState& record)
{
    if (!flag(deviceOpen_) || !memApi_)
        return false;
    if (record.blob && record.size) {
        // What the device holds now, to go back to when the project's scene is refused.
        uint8_t* before = nullptr;
        uint32_t beforeSize = 0;
        if (memApi_->getCurrentScene(&before, &beforeSize, false) < 0)
            before = nullptr;
        // The effects are gone before the new scene is tried, which is why a refusal needs the
        // whole earlier scene put back and not just an error.
        for (int channel = 0; channel < kDeviceChannelCount; ++channel) {
            memApi_->removeEffect(0, uint16(channel));
            memApi_->removeEffect(1, uint16(channel));
        }
        if (memApi_->setCurrentScene(record.blob, record.size, 2) < 0) {
            if (before)
                memApi_->setCurrentScene(before, beforeSize, 2);
            taskMemFree(before);
            reportProjectData("was refused");
            return false;
        }
        taskMemFree(before);
        // The scene may have brought these effects back, so on such a host they are removed again
        // after it is set.
        if (legacyHostBuild_)
            for (int channel = 0; channel < kDeviceChannelCount; ++channel)
                memApi_->removeEffect(1, uint16(channel));
    }
    // A toggle is raised only where wish and state differ: a window wanted open whose slot is
    // empty is toggled, one already open is left alone.
    for (int slot = 0; slot < kWindowCount; ++slot)
        if ((record.windowOpen[size_t(slot)] != 0) != bool(windows_[size_t(slot)]))
            raise(windowToggle_[size_t(slot)]);
    // Kept in the member as well, because a setup window created later takes its first page from
    // hwSetupTab_.
    hwSetupTab_ = record.tab;
    setContainerValue(hwContainer_, kValuePageSelect, hwSetupTab_, true);
    return true;
}

void QB_ZRPX::loadPendingProject()
{
    // Moving the pointer out makes the read happen once; a second call finds nothing and returns.
    IPtr<FUnknown> project = std::move(loadingProject_);
    if (!project)
        return;
    ProjectState record;
    // The record is stored even if the default cannot be captured. It then has no scene, and
    // applying it leaves the device memory alone.
    if (!loadProjectData(project, record))
        captureDefaultProjectState(record);
    storeProjectState(std::move(record), project);
}

bool QB_ZRPX::currentProjectHasState() const
{
    if (!currentProject_)
        return false;
    // A project still waiting to be read counts as having state, since loadPendingProject will
    // store a record for it.
    const bool loading = flag(projectLoadPending_) && loadingProject_
        && identity(loadingProject_) == identity(currentProject_);
    return loading || findProjectState(currentProject_.get());
}

bool QB_ZRPX::deviceHoldsCurrentProject() const
{
    // All three must hold: the device is open, its first connection has been dealt with, and no
    // project waits to be applied. Until then the device memory may belong to something else.
    return flag(deviceOpen_) && !flag(firstConnection_) && !flag(projectApplyPending_);
}

void QB_ZRPX::keepCurrentProjectState()
{
    if (!currentProject_ || !deviceHoldsCurrentProject())
        return;
    ProjectState record;
    if (captureProjectState(record))
        storeProjectState(std::move(record), currentProject_.get());
}

bool QB_ZRPX::applyCurrentProject()
{
    // False both when the project has no record and when the record could not be applied.
    const ProjectState* record = findProjectState(currentProject_.get());
    return record && applyProjectState(*record);
}

// ---- host notifications -------------------------------------------------------------------------

void QB_ZRPX::projectAttached(FUnknown* project)
{
    // The old project is detached first, which unregisters its notification and closes its
    // windows; attaching the same project again skips this.
    if (currentProject_ && identity(currentProject_) != identity(project))
        detachProject();
    if (auto host = query<IHostProject>(project))
        host->registerStorageNotification(this);
    currentProject_ = project;
    raise(projectApplyPending_);
}

void QB_ZRPX::projectWillClose(FUnknown* project)
{
    if (!flag(deviceOpen_))
        return;
    const bool current = currentProject_ && identity(currentProject_) == identity(project);
    // Only the current project's state is the device's: another project keeps its record.
    if (current) {
        // The order matters: detachProject clears currentProject_ and closes the windows, so a
        // capture after it would have no project to store under and would miss the open windows.
        keepCurrentProjectState();
        detachProject();
    }
}

void QB_ZRPX::projectWillLoad(FUnknown* project)
{
    // One project is remembered at a time; a second load before the first is read replaces it.
    loadingProject_ = project;
    raise(projectLoadPending_);
}

void QB_ZRPX::projectClosed(FUnknown* project)
{
    // The record goes, and so does a read still pending for this project, which would otherwise
    // bring the record back after the close.
    removeProjectState(project);
    if (loadingProject_ && identity(loadingProject_) == identity(project)) {
        loadingProject_.reset();
        take(projectLoadPending_);
    }
    if (currentProject_ && identity(currentProject_) == identity(project))
        detachProject();
}

tresult QB_ZRPX::checkProjectModified(FUnknown* project)
{
    // Compared with S_OK rather than tested for success, because S_FALSE is a success code too and
    // would mark an unchanged project as modified.
    if (memApi_ && memApi_->isModified() == S_OK)
        if (auto modified = query<IProjectModified>(project))
            modified->setModified();
    return kResultOk;
}

void QB_ZRPX::projectNotified(FUnknown*) { }

void QB_ZRPX::detachProject()
{
    // currentProject_ is empty before the host is called, so a notification arriving during the
    // call finds no current project; the local pointer keeps the object alive meanwhile.
    if (IPtr<FUnknown> project = std::move(currentProject_))
        if (auto host = query<IHostProject>(project.get()))
            host->unregisterStorageNotification(this);
    take(projectApplyPending_);
    for (int slot = 0; slot < kWindowCount; ++slot)
        closeWindow(slot);
}

void QB_ZRPX::onProjectStorage(FUnknown* project)
{
    if (currentProject_ && identity(currentProject_) == identity(project) && deviceHoldsCurrentProject()) {
        ProjectState record;
        if (!captureProjectState(record))
            return;
        // Saved before it is stored, because the move hands the scene to the map and leaves this
        // record without one.
        saveProjectData(project, record);
        storeProjectState(std::move(record), project);
        return;
    }
    // The device is away, or does not hold the project's state yet: the project keeps what the
    // extension holds for it (captured when the device left, or the state it was loaded with),
    // never nothing. A project opened meanwhile is read now, as the device would get it.
    if (loadingProject_ && identity(loadingProject_) == identity(project)) {
        // The pending mark is cleared because the read happens right here; the record it stores is
        // the one written below.
        take(projectLoadPending_);
        loadPendingProject();
    }
    if (const ProjectState* record = findProjectState(project))
        saveProjectData(project, *record);
}

} // namespace qb::extension
