/*
 * A reference-counted COM stream for reading a block of memory, which it does not copy, so the
 * block must outlive it. Read and Seek share one position, and Revert rewinds it. Reads and seeks
 * out of range return S_FALSE and leave the position where it was, while writing, copying, locking
 * and cloning return E_NOTIMPL.
 */
#include "sdk/gui/ResourceStream.h"

#include <cstring>

namespace Kolvarden {

ResourceStream::ResourceStream(const uint8_t* data, uint32_t size)
    : data_(data)
    , size_(size)
{
}

HRESULT ResourceStream::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
        *out = static_cast<IStream*>(this);
        // The caller receives a reference of its own and must Release it.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG ResourceStream::AddRef()
{
    return static_cast<ULONG>(refCount_.fetch_add(1) + 1);
}

ULONG ResourceStream::Release()
{
    // The result of fetch_sub is used because another thread's Release may delete the object right
    // after it, so refCount_ must not be read again.
    const int32_t left = refCount_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// A read is all or nothing: with 10 bytes and the position at 8, asking for 2 succeeds and asking
// for 3 copies nothing.
HRESULT ResourceStream::Read(void* buffer, ULONG count, ULONG* read)
{
    // Compared as "count > size - position": "position + count" wraps for a huge count.
    if (position_ > size_ || count > size_ - position_)
        return S_FALSE;
    if (count > 0)
        std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    if (read)
        *read = count;
    return S_OK;
}

HRESULT ResourceStream::Write(const void*, ULONG, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT ResourceStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition)
{
    int64_t target = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        target = offset;
        break;
    case STREAM_SEEK_CUR:
        target = static_cast<int64_t>(position_) + offset;
        break;
    case STREAM_SEEK_END:
        return S_FALSE;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // A negative start offset would become a position far past the data.
    if (target < 0 || target >= static_cast<int64_t>(size_))
        return S_FALSE;
    // The range check above makes this narrowing lossless, as target lies between 0 and size_ - 1.
    position_ = static_cast<uint32_t>(target);
    if (newPosition)
        *newPosition = position_;
    return S_OK;
}

HRESULT ResourceStream::SetSize(uint64_t)
{
    return E_NOTIMPL;
}

HRESULT ResourceStream::CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*)
{
    return E_NOTIMPL;
}

HRESULT ResourceStream::Commit(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT ResourceStream::Revert()
{
    position_ = 0;
    return S_OK;
}

HRESULT ResourceStream::LockRegion(uint64_t, uint64_t, uint32_t)
{
    return E_NOTIMPL;
}

HRESULT ResourceStream::UnlockRegion(uint64_t, uint64_t, uint32_t)
{
    return E_NOTIMPL;
}

HRESULT ResourceStream::Stat(STATSTG* stat, uint32_t)
{
    if (stat)
        stat->cbSize = size_;
    return S_OK;
}

HRESULT ResourceStream::Clone(IStream**)
{
    return E_NOTIMPL;
}

} // namespace Kolvarden
