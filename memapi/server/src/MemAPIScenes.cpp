// Scene and morphing-table blobs of MemAPI: export, load, sending to the device.
#include "memapi/server/MemAPI.h"

#include <new>
#include <span>
#include <vector>

#include "memapi/device/DeviceCommand.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/model/MorphingTable.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"
#include "memapi/model/SceneChunkWriter.h"
#include "memapi/model/SceneParamList.h"

namespace qb::mem {

using namespace qb::mem;

namespace {

// Send modes of setCurrentScene: 0 load only, 1 send and store, 2 send.
constexpr uint32_t kSendAndStore = 1;

// A blob of `list` from the image, allocated for the caller. [lock held]
HRESULT exportBlob(const ParamMemoryImage* image, uint8_t** blob, uint32_t* size, SceneList list,
    std::string_view name, bool omitMaster = false)
{
    // A missing image is reported before the output pointers are looked at, so null outputs then
    // give E_FAIL and not E_POINTER.
    if (!image)
        return E_FAIL;
    if (!blob || !size)
        return E_POINTER;
    *blob = nullptr;
    *size = 0;
    const std::span<const SceneListEntry> entries = sceneList(list);
    // The size and the write below must get the same entries and omitMaster flag, or the buffer
    // would not fit what is written.
    const uint32_t bytes = SceneChunkWriter::blobSize(entries, omitMaster);
    // The COM task allocator lets a client in another module release the blob with CoTaskMemFree.
    auto* out = static_cast<uint8_t*>(CoTaskMemAlloc(bytes));
    if (!out)
        return E_OUTOFMEMORY;
    // The outputs are filled after a successful write; on failure they stay null and 0, so no
    // caller sees the freed buffer.
    if (SceneChunkWriter::write(image->model(), std::span(out, bytes), name, entries, omitMaster) < 0) {
        CoTaskMemFree(out);
        return E_FAIL;
    }
    *blob = out;
    *size = bytes;
    return S_OK;
}

} // namespace

HRESULT MemAPI::getCurrentScene(uint8_t** blob, uint32_t* size, bool omitMaster)
{
    std::lock_guard guard(lock_);
    return exportBlob(current_.get(), blob, size, SceneList::Full, kSectionCurrentScene, omitMaster);
}

HRESULT MemAPI::getPartialScene(uint8_t** blob, uint32_t* size)
{
    std::lock_guard guard(lock_);
    return exportBlob(current_.get(), blob, size, SceneList::Reduced, kSectionCurrentScene, false);
}

HRESULT MemAPI::getMorphingTable(uint8_t** blob, uint32_t* size)
{
    std::lock_guard guard(lock_);
    return exportBlob(current_.get(), blob, size, SceneList::Morphing, kSectionMorphingTable, false);
}

// Works in the order check, send, load. The results of sendCommand are not looked at, so a device
// that refuses the blob does not stop the image from loading. Without a service, the modes that
// send just load.
HRESULT MemAPI::setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode)
{
    std::lock_guard guard(lock_);
    if (!current_)
        return E_FAIL;
    // A null blob of size 0 passes here and is judged by the reader as an empty span.
    if (!blob && size != 0)
        return E_POINTER;
    const std::span<const uint8_t> bytes(blob, size);
    // Nothing reaches the device unless the whole blob would load, and only what one dump
    // can carry.
    if (SceneChunkReader::check(bytes, kSectionCurrentScene) < 0)
        return E_FAIL;
    ModelServiceInner* service = service_.load();
    if (sendMode != 0 && service) {
        // The limit holds for sending; with mode 0 a larger blob can still be loaded into the
        // image.
        if (size > sysex::kMaxDumpBlob) // more than one dump can carry
            return E_FAIL;
        service->sendCommand(kCmdSceneBlob, blob, int32_t(size));
        if (sendMode == kSendAndStore)
            service->sendCommand(kCmdStore, nullptr, 0);
    }
    if (SceneChunkReader::read(current_->model(), bytes, kSectionCurrentScene) < 0)
        return E_FAIL;
    notifyChanges();
    // A loaded scene is the new starting point, so earlier edits no longer count as modifications.
    modified_ = 0;
    return S_OK;
}

// Loads the kSectionAll section into the image and notifies; unlike setCurrentScene it sends
// nothing to the device.
HRESULT MemAPI::setAllData(const uint8_t* blob, uint32_t size)
{
    std::lock_guard guard(lock_);
    if (!current_)
        return E_FAIL;
    if (!blob && size != 0)
        return E_POINTER;
    if (SceneChunkReader::read(current_->model(), std::span(blob, size), kSectionAll) < 0)
        return E_FAIL;
    notifyChanges();
    modified_ = 0;
    return S_OK;
}

// The record array carries no length: it must end with a record whose address is kMorphTableEnd,
// or the loop runs past it.
HRESULT MemAPI::setMorphingTable(const MorphTableRecord* records)
{
    std::lock_guard guard(lock_);
    if (!current_)
        return E_FAIL;
    if (!records)
        return E_POINTER;
    std::vector<MorphTableEntry> entries;
    const MorphTableRecord* end = records;
    try {
        // The end record is copied too, and end is left pointing at it because its value is needed
        // further down.
        for (;; ++end) {
            entries.push_back({ end->address, end->index, end->value, end->channel, end->unused });
            if (end->address == kMorphTableEnd)
                break;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (writeMorphingTable(current_->model(), entries) < 0)
        return E_FAIL;

    // The device gets a blob exported afresh from the updated image, not the caller's records.
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    if (FAILED(exportBlob(current_.get(), &blob, &size, SceneList::Morphing, kSectionMorphingTable, false)))
        return E_FAIL;
    if (ModelServiceInner* service = service_.load())
        service->sendCommand(kCmdMorphBlob, blob, int32_t(size));
    CoTaskMemFree(blob);

    // The end record's value asks for notification only; otherwise the first record's strip
    // is recomputed from its new morph slots, sent and reported.
    int32_t position = 0;
    // With value 0 in the end record, getValue fetches the position for the first record's
    // channel, and setValue writes that same position back with WriteForce. If the fetch fails,
    // plain notification takes over. In a table holding just the end record, records and end are
    // the same record.
    if (end->value != 0 || current_->model().getValue(FxMorphValue, records->channel, 0, position) < 0)
        notifyChanges();
    else
        setValue(FxMorphValue, records->channel, position, 0, WriteForce, true);
    // An edited table marks the scene modified, where loading a scene clears the mark.
    modified_ = 1;
    return S_OK;
}

} // namespace qb::mem
