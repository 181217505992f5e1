// A stand-in for the MemAPI object as the receive path calls it: parameter writes go into a
// real memory image, and every write and blob load is recorded. Thread-safe; operations the
// receive path never calls answer E_NOTIMPL.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "memapi/testsupport/NotImplementedMemApi.h"

namespace qb::mem {
class ParamMemoryImage;
}

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

struct RecordedSetValue {
    uint16_t address;
    uint16_t channel;
    int32_t value;
    uint16_t index;
    uint16_t flags;
    bool send;
    bool operator==(const RecordedSetValue&) const = default;
};

struct RecordedLoad {
    bool scene; // setCurrentScene; false: setAllData
    std::vector<uint8_t> blob;
    uint32_t sendMode;
};

class ImageMemory final : public NotImplementedMemApi {
public:
    ImageMemory();
    ~ImageMemory() override;

    std::vector<RecordedSetValue> writes();
    std::vector<RecordedLoad> loads();
    int clearModifiedCalls() const { return clears_; }
    // Forgets the recorded writes and loads.
    void clear();
    // clear(), and the image back to the device defaults (cheaper than a new object).
    void reset();
    // Result of the next blob loads (default S_OK).
    void setLoadResult(HRESULT result) { loadResult_ = result; }
    // A slow memory: while held, setValue waits (at most a minute) before it writes.
    void holdWrites();
    void releaseWrites();
    // Count of AddRef minus Release calls that reached this object.
    long references() const { return refs_; }

    ULONG AddRef() override { return ULONG(++refs_); }
    ULONG Release() override { return ULONG(--refs_); }

    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode) override;
    HRESULT clearModified() override
    {
        ++clears_;
        return S_OK;
    }
    HRESULT setAllData(const uint8_t* blob, uint32_t size) override;

private:
    HRESULT load(bool scene, const uint8_t* blob, uint32_t size, uint32_t sendMode);

    std::mutex lock_;
    std::condition_variable released_;
    bool held_ = false;
    std::unique_ptr<qb::mem::ParamMemoryImage> image_;
    std::vector<RecordedSetValue> writes_;
    std::vector<RecordedLoad> loads_;
    std::atomic<HRESULT> loadResult_ { S_OK };
    std::atomic<int> clears_ { 0 };
    std::atomic<long> refs_ { 0 };
};

} // namespace qb::test
