// The base of partial memory-server stubs: every operation answers E_NOTIMPL until a stub
// overrides it. QueryInterface gives the object for IID_IUnknown and IID_IQBMemAPI; AddRef and
// Release count nothing (the test owns the object) unless a stub overrides them.
#pragma once

#include "memapi/IQBMemAPI.h"

namespace qb::test {

// Lets a stub override just the operations its test needs while the class still satisfies the
// whole interface. The defaults do nothing except return a failure code: they keep no state, write
// no out-values and never look at their arguments. An operation the test did not expect therefore
// shows up as E_NOTIMPL in the code that called it.
class NotImplementedMemApi : public IQBMemAPI {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Other interfaces are refused with a null *out, IID_IModelService among them; a stub that
        // offers more has to override this method.
        if (iid == IID_IUnknown || iid == IID_IQBMemAPI) {
            *out = static_cast<IQBMemAPI*>(this);
            // A virtual call, so a stub that overrides AddRef to count also sees the references
            // handed out here.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A constant, so it says nothing about how many references are held.
    ULONG AddRef() override { return 1; }
    // Never reaches 0 and never deletes, so a stub may live on the stack or as a member, and has
    // to outlive the clients that use it.
    ULONG Release() override { return 1; }

    HRESULT initialize() override { return E_NOTIMPL; }
    // The value is left as the caller had it, so the result must be checked before the value is
    // used.
    HRESULT getValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValue(uint16_t, uint16_t, int32_t, uint16_t, uint16_t, bool) override { return E_NOTIMPL; }
    HRESULT getRange(uint16_t, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT getDefaultValue(uint16_t, int32_t*, int32_t*, uint16_t) override { return E_NOTIMPL; }
    // No text is allocated and the pointer is not set to null, so the caller has nothing to free.
    HRESULT getValueText(uint16_t, uint16_t, int32_t, char16_t**) override { return E_NOTIMPL; }
    HRESULT getValueFromText(uint16_t, uint16_t, const char16_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT getCurrentScene(uint8_t**, uint32_t*, bool) override { return E_NOTIMPL; }
    HRESULT setCurrentScene(const uint8_t*, uint32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT getMorphingTable(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT setMorphingTable(const MorphTableRecord*) override { return E_NOTIMPL; }
    HRESULT reserved() override { return E_NOTIMPL; }
    // The observer is neither stored nor given a reference, so it is never called.
    HRESULT addObserver(uint16_t, uint16_t, IMemObserver*) override { return E_NOTIMPL; }
    HRESULT removeObserver(uint16_t, uint16_t, IMemObserver*) override { return E_NOTIMPL; }
    HRESULT isModified() override { return E_NOTIMPL; }
    HRESULT isMorphEdited(uint16_t) override { return E_NOTIMPL; }
    HRESULT openDevice() override { return E_NOTIMPL; }
    HRESULT closeDevice() override { return E_NOTIMPL; }
    // Neither S_OK nor S_FALSE: code that tests only for S_OK takes this as not open, while code
    // that checks FAILED sees an error.
    HRESULT isDeviceOpen() override { return E_NOTIMPL; }
    HRESULT clearModified() override { return E_NOTIMPL; }
    HRESULT setAllData(const uint8_t*, uint32_t) override { return E_NOTIMPL; }
    HRESULT setValueAllChannels(uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT setValueNoIndex(uint16_t, uint16_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT getPartialScene(uint8_t**, uint32_t*) override { return E_NOTIMPL; }
    HRESULT getInitialValue(uint16_t, uint16_t, int32_t*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueList(const ParamValueEntry*, uint16_t) override { return E_NOTIMPL; }
    HRESULT setValueImmediate(uint16_t, uint16_t, int32_t, uint16_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT insertEffect(int32_t, uint16_t, uint8_t) override { return E_NOTIMPL; }
    HRESULT removeEffect(int32_t, uint16_t) override { return E_NOTIMPL; }
    HRESULT checkEffectResource(uint16_t, uint16_t) override { return E_NOTIMPL; }
};

} // namespace qb::test
