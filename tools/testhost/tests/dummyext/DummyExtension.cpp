// A dummy host extension for the test host: the exports and factory of an extension module,
// a "Service" class that registers with the host's services as the real one does, and a
// worker class it creates through the host's object manager and registers for idle calls
// from inside its own idle call. It carries two resources, which its service has the host's
// translation and skin services load.

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "DummyExtension.h"
#include "extension/HostServiceIds.h"
#include "extension/IActionService.h"
#include "extension/IIdleService.h"
#include "extension/IPortRegistry.h"
#include "extension/ISkinService.h"
#include "extension/ITerminationCheck.h"
#include "extension/ITranslationService.h"
#include "extension/IZRPXHostAccess.h"
#include "extension/IZRPXHostApplication.h"
#include "extension/IZRPXObjectManager.h"
#include "extension/ModuleResources.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/CPluginFactory.h"
#include "sdk/vst/IPluginBase.h"

// Builds a factory with two classes and lets the host drive them. The service's initialize fetches
// host services through the context's locator and registers with those it finds; its idle calls
// create a worker and later drop it, and terminate undoes the registrations before letting the
// services go. A stored service pointer doubles as the mark that a registration was made, so
// terminate undoes only what initialize did. Objects start with one reference and delete
// themselves when the last is released.
#define QB_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Kolvarden;
using namespace qb::test::dummyext;

namespace {

// Asks the host's locator for a service and takes over the reference that comes with it, so the
// result must not be counted again. The id can differ from the interface's own, as the dependency
// service needs. An absent locator or service gives an empty pointer.
template <class I> IPtr<I> service(IZRPXHostAccess* locator, const TUID id = I::iid)
{
    void* obj = nullptr;
    if (!locator || locator->getInterface(id, &obj) != kResultOk)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// Same ownership as service(), but asks the object itself; a null object gives an empty pointer.
template <class I> IPtr<I> query(FUnknown* object)
{
    void* obj = nullptr;
    if (!object || object->queryInterface(I::iid, &obj) != kResultOk)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// This module's own handle, as the host loaded it; one reference of its own while held.
void* openOwnHandle()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&openOwnHandle), &info) || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD finds the library only if it is already loaded, yet still raises its reference
    // count, so a non-null result needs a matching dlclose.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// Reference counting shared by the classes below, which forward addRef and release here. The
// virtual destructor is needed because releaseImpl deletes through this base.
class Counted {
public:
    virtual ~Counted() = default;
    uint32 addRefImpl() { return ++count_; }
    uint32 releaseImpl()
    {
        // The decremented value is kept in a local: only one caller can see it reach 0, and no
        // member may be read after the delete.
        uint32 left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // The creator owns the first reference, so a new object is returned without an addRef.
    std::atomic<uint32> count_ { 1 };
};

class Worker : public IIdleHandler, public Counted {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (queryAs<IIdleHandler>(this, iid, obj))
            return kResultOk;
        if (iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<IIdleHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return addRefImpl(); }
    uint32 release() override { return releaseImpl(); }
    void onIdle() override { }
};

class Service;
// Holds no reference. The destructor clears it, so a creation after the last release makes a fresh
// object.
Service* gService = nullptr; // the one live service object

class Service : public IPluginBase,
                public IIdleHandler,
                public IActionHandler,
                public IDependent,
                public IPortRegistryNotification,
                public Counted {
public:
    ~Service() override { gService = nullptr; }

    tresult queryInterface(const TUID iid, void** obj) override
    {
        // FUnknown is a base along several interfaces, so one of them has to be chosen;
        // createService returns the object through the same one.
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginBase::iid)) {
            addRef();
            *obj = static_cast<IPluginBase*>(this);
            return kResultOk;
        }
        // The action handler is handed out by registration only.
        if (queryAs<IIdleHandler>(this, iid, obj) || queryAs<IDependent>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return addRefImpl(); }
    uint32 release() override { return releaseImpl(); }

    tresult initialize(FUnknown* context) override
    {
        auto app = query<IZRPXHostApplication>(context);
        char8 name[257] = {};
        // Gives up before anything is registered, so a failed call leaves nothing to undo.
        if (!app || app->getName(name, sizeof name) != kResultOk)
            return kResultFalse;
        // From here on a missing service is simply skipped and initialize still succeeds.
        locator_ = query<IZRPXHostAccess>(context);
        objects_ = service<IZRPXObjectManager>(locator_);
        if (void* self = openOwnHandle()) {
            if (auto translation = service<ITranslationService>(locator_))
                translation->loadTable(kTranslationResource, "Dummy", self);
            if (auto skin = service<ISkinService>(locator_))
                skin->loadSkin(kSkinResource, self);
            // Returns only the reference openOwnHandle took, after both loads have used the
            // handle.
            dlclose(self);
        }
        if (auto idle = service<IIdleService>(locator_)) {
            idle->addIdleHandler(this);
            // Stored only once the handler is added: terminate reads a non-null idle_ as
            // "registered". actions_ follows the same rule.
            idle_ = idle;
        }
        if (auto actions = service<IActionService>(locator_)) {
            actions->registerActionHandler(this);
            actions_ = actions;
        }
        auto dependencies = service<IUpdateHandler>(locator_, kDependencyServiceIid);
        auto ports = service<IPortRegistry>(locator_);
        // Both or neither, so terminate can test ports_ alone and still use dependencies_.
        if (dependencies && ports) {
            dependencies->addDependent(ports, this);
            ports->registerNotification(this);
            dependencies_ = dependencies;
            ports_ = ports;
        }
        return kResultOk;
    }

    tresult terminate() override
    {
        // A refusal comes before anything is undone, so the service stays fully registered and
        // terminate can be called again. Without a check service it goes ahead.
        if (auto check = service<ITerminationCheck>(locator_); check && !check->mayTerminate())
            return kResultFalse;
        // Has to come before the resets, since it needs both idle_ and objects_.
        dropWorker();
        if (ports_) {
            ports_->unregisterNotification(this);
            dependencies_->removeDependent(ports_, this);
        }
        if (actions_)
            actions_->unregisterActionHandler(this);
        if (idle_)
            idle_->removeIdleHandler(this);
        // With the pointers empty, a repeated terminate finds no locator, worker or registration
        // and just returns kResultOk.
        ports_.reset();
        dependencies_.reset();
        actions_.reset();
        idle_.reset();
        objects_.reset();
        locator_.reset();
        return kResultOk;
    }

    void onIdle() override
    {
        ++ticks_;
        // Round 1 creates and adds the worker, round 2 does nothing, round 3 removes it. Comparing
        // with == makes each step happen once. The idle service must cope with its handlers
        // changing while it is calling one of them.
        if (ticks_ == kWorkerAddedAtTick && objects_ && idle_) {
            worker_ = objects_->createObject("UID", kWorkerClassText);
            // The queried reference lasts only for this statement; worker_ keeps the one from
            // createObject.
            if (auto handler = query<IIdleHandler>(worker_))
                idle_->addIdleHandler(handler);
        }
        if (ticks_ == kWorkerRemovedAtTick)
            dropWorker();
    }

    tresult onAction(const char8* category, const char8* name, TBool) override
    {
        // Both names must match exactly, including case. The flag is ignored, so the answer
        // depends on the names alone.
        if (std::strcmp(category, "Devices") != 0 || std::strcmp(name, "Dummy") != 0)
            return kResultFalse;
        return kResultOk;
    }

    void update(FUnknown*, int32) override { }
    void onPortsChanged(IPort*) override { }

private:
    void dropWorker()
    {
        // Lets terminate call this whether or not round 3 has already dropped the worker.
        if (!worker_)
            return;
        // Takes the worker off the idle list before its creation reference is returned. The
        // handler pointer is gone by the end of this statement.
        if (auto handler = query<IIdleHandler>(worker_); handler && idle_)
            idle_->removeIdleHandler(handler);
        objects_->releaseObject(worker_);
        worker_ = nullptr;
    }

    IPtr<IZRPXHostAccess> locator_;
    IPtr<IZRPXObjectManager> objects_;
    IPtr<IIdleService> idle_;
    IPtr<IActionService> actions_;
    IPtr<IUpdateHandler> dependencies_;
    IPtr<IPortRegistry> ports_;
    // A plain pointer because the reference goes back through the object manager's releaseObject,
    // not through release.
    FUnknown* worker_ = nullptr;
    // Counts from the object's construction; terminate does not set it back.
    int ticks_ = 0;
};

FUnknown* createService(void*)
{
    // A second creation gets the same object with one more reference, so every creation needs its
    // own release.
    if (gService) {
        gService->addRef();
        return static_cast<IPluginBase*>(gService);
    }
    gService = new Service;
    return static_cast<IPluginBase*>(gService);
}

FUnknown* createWorker(void*)
{
    return static_cast<IIdleHandler*>(new Worker);
}

// Makes checking for a current factory and building one a single step, so two threads cannot each
// build their own.
std::mutex gBuildMutex;

void fill(char8* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    // Copies at most size - 1 characters; the last byte stays zero from the memset, so a text that
    // is too long is cut but still terminated.
    std::strncpy(field, text, size - 1);
}

} // namespace

QB_MODULE_EXPORT bool QBRes_Find(const char16* name, const void** data, size_t* size)
{
    // A C export carries no type information, so a signature that drifts from the shared finder
    // type would otherwise link without complaint. This turns it into a compile error.
    static_assert(std::is_same_v<decltype(&QBRes_Find), ModuleResourceFinder>);
    struct Resource {
        const char16* name;
        const char* bytes;
    };
    static constexpr Resource kResources[]
        = { { u"dummy_strings.xml", kTranslationBytes }, { u"DUMMY.KRF", kSkinBytes } };
    // Folds ASCII letters only: 'D' (68) becomes 'd' (100), everything else is compared as it
    // stands.
    auto lower = [](char16 c) { return c >= u'A' && c <= u'Z' ? char16(c + 32) : c; };
    for (const Resource& r : kResources) {
        const char16* a = name;
        const char16* b = r.name;
        // If the stored name ends first, its terminator differs from the current character and
        // stops the loop, so neither string is overrun.
        while (*a && lower(*a) == lower(*b))
            ++a, ++b;
        // Both must have ended, so a mere prefix is no match. For "dummy.krf" the first entry
        // stops at '.' against '_', and the second runs to the end of both. The reported size
        // excludes the terminator: 14 for the translation, 10 for the skin.
        if (*a == 0 && *b == 0) {
            *data = r.bytes;
            *size = std::strlen(r.bytes);
            return true;
        }
    }
    // On a miss the two outputs are left untouched.
    return false;
}

QB_MODULE_EXPORT bool InitDll()
{
    return true;
}

QB_MODULE_EXPORT bool ExitDll()
{
    return true;
}

QB_MODULE_EXPORT IPluginFactory* GetPluginFactory()
{
    std::lock_guard guard(gBuildMutex);
    // While a factory is current, callers share it and receive a reference of their own.
    if (CPluginFactory* factory = CPluginFactory::retainCurrent())
        return factory;
    PFactoryInfo info {};
    fill(info.vendor, sizeof info.vendor, "QB318 Test Bench");
    info.flags = PFactoryInfo::kUnicode;
    auto* factory = new CPluginFactory(info);
    // Made current before its classes are added; the lock held here keeps other callers of this
    // function from getting it half filled.
    CPluginFactory::setCurrent(factory);
    struct Entry {
        const int8* id;
        const char* category;
        const char* name;
        CPluginFactory::CreateFunction create;
    };
    // The table order is the order in which the classes are added: the service, then the worker.
    for (const Entry& e : { Entry { kServiceClassId, "Service", "Dummy Extension", createService },
             Entry { kWorkerClassId, "Private", "Dummy Worker", createWorker } }) {
        PClassInfo2 c {};
        std::memcpy(c.cid, e.id, sizeof c.cid);
        c.cardinality = 1;
        fill(c.category, sizeof c.category, e.category);
        fill(c.name, sizeof c.name, e.name);
        factory->addClass(&c, e.create, nullptr);
    }
    return factory;
}
