#pragma once
// The module's class factory: keeps the registered class records and creates instances.

#include "sdk/vst/IPluginFactory.h"

namespace Kolvarden {

class CPluginFactory : public IPluginFactory3 {
public:
    // Creates an instance holding one reference, or null. [any-thread]
    using CreateFunction = FUnknown* (*)(void* context);

    explicit CPluginFactory(const PFactoryInfo& info);
    // Clears the module's current factory when it is this one.
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // False for a null record or function, or when the table cannot grow (nothing changed).
    // Registration happens before the factory is handed out.
    bool addClass(const PClassInfo2* info, CreateFunction create, void* context);

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override { return classCount_; }
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    // Offers the context's run loop to the module's timers (RunLoopRegistry) and answers
    // kResultOk; kNotImplemented for a context without one. A new context or null withdraws
    // the previous offer. Nothing else of the context is kept.
    tresult setHostContext(FUnknown* context) override;

    int32 capacity() const { return classCapacity_; }

    // The module's one factory, null until built; it may be on its way out. [any-thread]
    static CPluginFactory* current();
    // The current factory with one reference added for the caller, or null when there is
    // none or its last reference is being released (then a new one must be built). [any-thread]
    static CPluginFactory* retainCurrent();
    static void setCurrent(CPluginFactory* factory);

private:
    struct ClassEntry;
    const ClassEntry* entry(int32 index) const;

    int32 refCount_ = 1;
    PFactoryInfo factoryInfo_;
    ClassEntry* classes_ = nullptr;
    int32 classCount_ = 0;
    int32 classCapacity_ = 0;
    FUnknown* runLoopProvider_ = nullptr; // identity of the offered context, no reference
};

// Widens 8-bit text unit by unit without sign (Latin-1) into a field of `units` 16-bit
// characters, terminated and zero-filled.
void widenField(char16* dest, int32 units, const char8* src);
// Copies text into a field of `size` bytes, truncated, terminated and zero-filled.
void copyField(char8* dest, int32 size, const char8* src);

} // namespace Kolvarden
