#pragma once
// The module's framework factory: makes an effect's four objects.

#include <atomic>
#include <cstdint>

class OEditorWrapper;
class OEffect;
class OEffectWrapper;
class OGuiEditor;
class OParameterStorageBase;
class OPluginCore;

// Reference counted; one instance per module through instance(). [any-thread] for
// instance/retain/release.
class OWqzFactory {
public:
    OWqzFactory() = default;
    virtual ~OWqzFactory();
    OWqzFactory(const OWqzFactory&) = delete;
    OWqzFactory& operator=(const OWqzFactory&) = delete;

    // A new effect bound to link; the caller owns it.
    virtual OEffect* createEffect(OEffectWrapper* link) = 0;
    // A new core whose owner is effect; the caller hands it to OEffect::attachCore.
    virtual OPluginCore* createPluginCore(OEffect* effect) = 0;
    // A new storage from the effect's tables: installed with OEffect::attachStorage when
    // an effect is given, else only set up.
    virtual OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t channels) = 0;
    // A new editor bound to link; the caller owns it.
    virtual OGuiEditor* createEditor(OEditorWrapper* link) = 0;

    // The module's factory: created on the first call (count 1), afterwards the same
    // object with one more reference. Each call is balanced by release().
    static OWqzFactory* instance();
    void retain();
    // The last release deletes the factory; the next instance() makes a new one.
    void release();
    int32_t getReferenceCount() const { return count_.load(); }

private:
    std::atomic<int32_t> count_ { 1 };
};

// Defined once by every module (and by tests): makes the module's own factory with a
// reference count of 1.
OWqzFactory* newPluginFactory();
