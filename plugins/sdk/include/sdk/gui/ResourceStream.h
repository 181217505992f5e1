#pragma once
// A read-only stream over one resource of the module, in the shape of the platform's stream
// interface, through which bitmaps are decoded. The data is the module's constant table and
// is not owned. References are counted atomically; it deletes itself at 0. [any-thread]

#include <atomic>
#include <cstdint>

#include "com/Unknown.h"

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream { 0x0C733A30, 0x2A1C, 0x11CE,
    { 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D } };
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream { 0x0000000C, 0x0000, 0x0000,
    { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

enum : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// Only the size is filled in by this stream.
struct STATSTG {
    uint64_t cbSize = 0;
};

class ISequentialStream : public IUnknown {
public:
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
    virtual HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(uint64_t size) = 0;
    virtual HRESULT CopyTo(IStream* to, uint64_t count, uint64_t* read, uint64_t* written) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t type) = 0;
    virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t type) = 0;
    virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;
    virtual HRESULT Clone(IStream** out) = 0;

protected:
    ~IStream() = default;
};

namespace Kolvarden {

class ResourceStream final : public IStream {
public:
    // Count 1.
    ResourceStream(const uint8_t* data, uint32_t size);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // S_FALSE without copying when the count reaches past the end; else copies and advances.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
    // From the start or the current position, to a position inside the data only; S_FALSE
    // (position kept) otherwise, and always from the end; STG_E_INVALIDFUNCTION for other
    // origins.
    HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override;
    HRESULT SetSize(uint64_t size) override;
    HRESULT CopyTo(IStream* to, uint64_t count, uint64_t* read, uint64_t* written) override;
    HRESULT Commit(uint32_t flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t type) override;
    HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t type) override;
    HRESULT Stat(STATSTG* stat, uint32_t flags) override;
    HRESULT Clone(IStream** out) override;

    uint32_t position() const { return position_; }

private:
    ~ResourceStream() = default;
    std::atomic<int32_t> refCount_ { 1 };
    const uint8_t* data_;
    uint32_t position_ = 0;
    uint32_t size_;
};

} // namespace Kolvarden
