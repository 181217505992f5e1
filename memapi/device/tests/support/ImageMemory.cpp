/*
 * Answers parameter reads and writes from a real ParamMemoryImage and logs writes and blob loads
 * for a test to inspect. setValue logs first and then writes to the image, while blob loads are
 * only logged and leave the image as it was. The image and both logs share m_lock, so a reader on
 * another thread never sees half of an update.
 */
#include "ImageMemory.h"

#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamStatus.h"
#include "memapi/model/ParamTable.h"

namespace memapi::test {

using namespace qb318::mem;

ImageMemory::ImageMemory()
    : m_image(std::make_unique<ParamMemoryImage>())
{
}

ImageMemory::~ImageMemory() = default;

HRESULT ImageMemory::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IQBMemAPI) {
        *out = static_cast<IQBMemAPI*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ImageMemory::getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index)
{
    std::lock_guard guard(m_lock);
    if (!value)
        return E_FAIL;
    return m_image->model().getValue(address, channel, index, *value) < 0 ? E_FAIL : S_OK;
}

HRESULT ImageMemory::setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
    bool send)
{
    std::lock_guard guard(m_lock);
    // Logged before the address is looked up, so a write that ends in E_FAIL is in the log too.
    // The entry keeps the value and flags as passed, without the WriteClamp added below.
    m_writes.push_back({ address, channel, value, index, flags, send });
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return E_FAIL;
    int32_t stored = value;
    const int status
        = m_image->model().writeValue(uint16_t(flags | WriteClamp), WriteModeInterface, index, stored, *d, channel);
    m_image->model().clearMarks();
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
    std::lock_guard guard(m_lock);
    // The bytes are copied, so the caller may reuse its buffer after the call.
    m_loads.push_back({ scene, std::vector<uint8_t>(blob, blob + size), sendMode });
    return m_loadResult;
}

void ImageMemory::clear()
{
    std::lock_guard guard(m_lock);
    m_writes.clear();
    m_loads.clear();
}

void ImageMemory::reset()
{
    // Built once, at the first reset and before the lock is taken, then shared by all objects as
    // the source to copy from.
    static const ParamMemoryImage defaults;
    std::lock_guard guard(m_lock);
    m_image->copyBytesFrom(defaults);
    m_image->model().clearMarks();
    m_writes.clear();
    m_loads.clear();
}

std::vector<RecordedSetValue> ImageMemory::writes()
{
    std::lock_guard guard(m_lock);
    return m_writes;
}

std::vector<RecordedLoad> ImageMemory::loads()
{
    std::lock_guard guard(m_lock);
    return m_loads;
}

} // namespace memapi::test
