// Scene and morphing-table blobs of MemAPI. Not available in this build yet: each operation
// answers E_NOTIMPL and leaves its out arguments empty.
#include "memapi/server/MemAPI.h"

namespace memapi {

namespace {

HRESULT noBlob(uint8_t** blob, uint32_t* size)
{
    if (blob)
        *blob = nullptr;
    if (size)
        *size = 0;
    return E_NOTIMPL;
}

} // namespace

HRESULT MemAPI::getCurrentScene(uint8_t** blob, uint32_t* size, bool /*omitMaster*/) { return noBlob(blob, size); }

HRESULT MemAPI::setCurrentScene(const uint8_t* /*blob*/, uint32_t /*size*/, uint32_t /*sendMode*/)
{
    return E_NOTIMPL;
}

HRESULT MemAPI::getMorphingTable(uint8_t** blob, uint32_t* size) { return noBlob(blob, size); }

HRESULT MemAPI::setMorphingTable(const MorphTableRecord* /*records*/) { return E_NOTIMPL; }

HRESULT MemAPI::setAllData(const uint8_t* /*blob*/, uint32_t /*size*/) { return E_NOTIMPL; }

HRESULT MemAPI::getPartialScene(uint8_t** blob, uint32_t* size) { return noBlob(blob, size); }

} // namespace memapi
