/*
 * Keeps a parameter memory in the process and records what callers ask of it. A write is logged
 * and then applied to the image through its model, while whole-memory and scene blobs are only
 * logged and answered with a preset result, leaving the image as it was. One mutex guards the
 * image, both logs and the hold flag, and the logs are handed out as copies, so one thread can
 * inspect them while another writes. Holding makes later writes wait until they are released or a
 * minute has passed.
 */
#include "memapi/device/testsupport/ImageMemory.h"

#include <chrono>

#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamStatus.h"
#include "memapi/model/ParamTable.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

using namespace qb::mem;

ImageMemory::ImageMemory()
    : image_(std::make_unique<ParamMemoryImage>())
{
}

ImageMemory::~ImageMemory() = default;

void ImageMemory::holdWrites()
{
    std::lock_guard guard(lock_);
    held_ = true;
}

void ImageMemory::releaseWrites()
{
    {
        std::lock_guard guard(lock_);
        held_ = false;
    }
    released_.notify_all();
}

HRESULT ImageMemory::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    std::lock_guard guard(lock_);
    if (!value)
        return E_FAIL;
    return image_->model().getValue(address, channel, index, *value) < 0 ? E_FAIL : S_OK;
}

HRESULT ImageMemory::setValue(
    uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags, bool send)
{
    std::unique_lock guard(lock_);
    // The wait gives up the mutex, so reads and releaseWrites can go on; after a minute the write
    // proceeds even if still held.
    released_.wait_for(guard, std::chrono::minutes(1), [&] { return !held_; });
    // Logged before the address lookup, so a write to an unknown address is recorded although it
    // returns E_FAIL.
    writes_.push_back({ address, channel, value, index, flags, send });
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return E_FAIL;
    int32_t stored = value;
    const int status = image_->model().writeValue(
        uint16_t(flags | WriteClamp), WriteModeInterface, index, stored, *d, channel);
    image_->model().clearMarks();
    return status < 0 ? E_FAIL : S_OK;
}

HRESULT ImageMemory::setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode)
{
    return load(true, blob, size, sendMode);
}

HRESULT ImageMemory::setAllData(const uint8_t* blob, uint32_t size)
{
    return load(false, blob, size, 0);
}

HRESULT ImageMemory::load(bool scene, const uint8_t* blob, uint32_t size, uint32_t sendMode)
{
    std::lock_guard guard(lock_);
    loads_.push_back({ scene, std::vector<uint8_t>(blob, blob + size), sendMode });
    return loadResult_;
}

void ImageMemory::clear()
{
    std::lock_guard guard(lock_);
    writes_.clear();
    loads_.clear();
}

void ImageMemory::reset()
{
    static const ParamMemoryImage defaults;
    std::lock_guard guard(lock_);
    image_->copyBytesFrom(defaults);
    image_->model().clearMarks();
    writes_.clear();
    loads_.clear();
}

std::vector<RecordedSetValue> ImageMemory::writes()
{
    std::lock_guard guard(lock_);
    return writes_;
}

std::vector<RecordedLoad> ImageMemory::loads()
{
    std::lock_guard guard(lock_);
    return loads_;
}

} // namespace qb::test
