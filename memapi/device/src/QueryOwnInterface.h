// QueryInterface of an object that answers IUnknown and one interface of its own with
// itself (one reference through its AddRef), and refuses everything else.
#pragma once

#include "com/com.h"

namespace qb::mem {

template <class Interface> HRESULT queryOwnInterface(Interface* self, const IID& own, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == own) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

} // namespace qb::mem
