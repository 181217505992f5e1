/*
 * Publishes the plug-in's classes to the host and creates instances of them by class id. addClass
 * fills a growing array in which each entry holds a narrow record, a wide copy of it and a
 * creation callback; the getClassInfo calls copy from these and createInstance runs the callback.
 * The factory counts its own references, and a module-wide pointer names the current one. That
 * pointer owns nothing, so retainCurrent and the last release coordinate through a mutex and the
 * count.
 */
#include "sdk/vst/CPluginFactory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "sdk/vst/RunLoopRegistry.h"

namespace Kolvarden {

namespace {
std::atomic<CPluginFactory*> gCurrentFactory { nullptr };
// Orders the hand-out of the current factory against its last release: a factory leaves
// the current pointer under this lock before it is deleted.
std::mutex gCurrentMutex;
}

// Plain data only: the array is moved by realloc and dropped by free, so no constructor,
// destructor or copy code runs for a member.
struct CPluginFactory::ClassEntry {
    PClassInfo2 info2;
    PClassInfoW infoW;
    CreateFunction create;
    void* context;
};

// Returns the pointer without taking a reference; a caller that needs the factory to stay alive
// uses retainCurrent.
CPluginFactory* CPluginFactory::current()
{
    return gCurrentFactory.load();
}
CPluginFactory* CPluginFactory::retainCurrent()
{
    std::lock_guard guard(gCurrentMutex);
    CPluginFactory* factory = gCurrentFactory.load();
    if (!factory)
        return nullptr;
    // A count that already reached zero belongs to a factory on its way out: never revive it.
    std::atomic_ref<int32> count(factory->refCount_);
    int32 n = count.load();
    // A failed exchange reloads n, so the loop ends once the count is seen at zero; with n at 2 a
    // successful pass stores 3, and that new reference belongs to the caller.
    while (n > 0)
        if (count.compare_exchange_weak(n, n + 1))
            return factory;
    return nullptr;
}

void CPluginFactory::setCurrent(CPluginFactory* factory)
{
    gCurrentFactory.store(factory);
}

void widenField(char16* dest, int32 units, const char8* src)
{
    int32 i = 0;
    // The cast through unsigned char keeps bytes above 127 positive: 0xE9 becomes 0x00E9, where a
    // signed char would give 0xFFE9.
    if (src)
        for (; i < units - 1 && src[i]; ++i)
            dest[i] = char16(static_cast<unsigned char>(src[i]));
    for (; i < units; ++i)
        dest[i] = 0;
}

void copyField(char8* dest, int32 size, const char8* src)
{
    // At most size - 1 bytes are taken and the rest is zeroed, so the result is terminated: a
    // 32-byte field holds up to 31 characters.
    int32 n = src ? int32(strnlen(src, size_t(size - 1))) : 0;
    std::memcpy(dest, src ? src : "", size_t(n));
    std::memset(dest + n, 0, size_t(size - n));
}

CPluginFactory::CPluginFactory(const PFactoryInfo& info)
    : factoryInfo_(info)
{
}

CPluginFactory::~CPluginFactory()
{
    CPluginFactory* self = this;
    // Clears the pointer only if it still names this factory; a newer current one stays.
    gCurrentFactory.compare_exchange_strong(self, nullptr);
    if (runLoopProvider_)
        RunLoopRegistry::withdraw(runLoopProvider_);
    std::free(classes_);
}

bool CPluginFactory::addClass(const PClassInfo2* info, CreateFunction create, void* context)
{
    if (!info || !create)
        return false;
    if (classCount_ == classCapacity_) {
        int32 grown = classCapacity_ + 10;
        auto* fresh = static_cast<ClassEntry*>(std::realloc(classes_, sizeof(ClassEntry) * size_t(grown)));
        if (!fresh)
            return false;
        // Growth can move the array, so pointers from entry() do not survive a call to addClass.
        classes_ = fresh;
        classCapacity_ = grown;
    }
    ClassEntry& e = classes_[classCount_];
    std::memcpy(&e.info2, info, sizeof e.info2);
    PClassInfoW& w = e.infoW;
    std::memset(&w, 0, sizeof w);
    std::memcpy(w.cid, info->cid, sizeof w.cid);
    w.cardinality = info->cardinality;
    w.classFlags = info->classFlags;
    copyField(w.category, sizeof w.category, info->category);
    copyField(w.subCategories, sizeof w.subCategories, info->subCategories);
    // Record fields need not be terminated: bound every read by the field width.
    char8 field[65];
    auto widen = [&](char16* dest, const char8* src) {
        std::memcpy(field, src, 64);
        field[64] = 0;
        widenField(dest, 64, field);
    };
    widen(w.name, info->name);
    widen(w.vendor, info->vendor);
    widen(w.version, info->version);
    widen(w.sdkVersion, info->sdkVersion);
    e.create = create;
    e.context = context;
    ++classCount_;
    return true;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IPluginFactory>(this, iid, obj) || queryAs<IPluginFactory2>(this, iid, obj)
        || queryAs<IPluginFactory3>(this, iid, obj) || queryAs<FUnknown>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef()
{
    return uint32(interlockedAdd(refCount_, 1));
}

uint32 CPluginFactory::release()
{
    int32 left = interlockedAdd(refCount_, -1);
    if (left != 0)
        return uint32(left);
    {
        // Taking the lock here means retainCurrent cannot be between reading the pointer and
        // raising the count while the object is deleted.
        std::lock_guard guard(gCurrentMutex);
        CPluginFactory* self = this;
        gCurrentFactory.compare_exchange_strong(self, nullptr);
    }
    delete this;
    return 0;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info)
        std::memcpy(info, &factoryInfo_, sizeof *info);
    return kResultOk;
}

const CPluginFactory::ClassEntry* CPluginFactory::entry(int32 index) const
{
    return index >= 0 && index < classCount_ ? &classes_[index] : nullptr;
}

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const ClassEntry* e = entry(index);
    if (!e || !info)
        return kInvalidArgument;
    // Works because PClassInfo has the same layout as the start of PClassInfo2.
    std::memcpy(info, &e->info2, sizeof *info);
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const ClassEntry* e = entry(index);
    if (!e || !info)
        return kInvalidArgument;
    std::memcpy(info, &e->info2, sizeof *info);
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const ClassEntry* e = entry(index);
    if (!e || !info)
        return kInvalidArgument;
    std::memcpy(info, &e->infoW, sizeof *info);
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    for (int32 i = 0; i < classCount_; ++i) {
        if (!iidEqual(classes_[i].info2.cid, cid))
            continue;
        FUnknown* instance = classes_[i].create(classes_[i].context);
        if (!instance)
            return kNoInterface;
        tresult r = instance->queryInterface(reinterpret_cast<const int8*>(iid), obj);
        // The caller keeps the reference the query added; the creator's goes.
        instance->release();
        if (r == kResultOk && *obj)
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context)
{
    // The old context is withdrawn first, whatever becomes of the new one. A null or refused
    // context leaves runLoopProvider_ null, so the destructor withdraws only what the registry
    // accepted.
    if (FUnknown* old = std::exchange(runLoopProvider_, nullptr))
        RunLoopRegistry::withdraw(old);
    if (!context || !RunLoopRegistry::offer(context, RunLoopRegistry::kFactoryContext))
        return kNotImplemented;
    runLoopProvider_ = context;
    return kResultOk;
}

} // namespace Kolvarden
