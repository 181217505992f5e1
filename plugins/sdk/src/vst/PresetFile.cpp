/*
 * Reads and writes the preset container: a header, the chunks' data, then a list giving each
 * chunk's id, offset and size. Saving writes the header with an empty list offset, records an
 * entry around each chunk, and finally writes the list and patches its offset into the header.
 * Loading goes the other way: it reads the list first, then hands each state a window on its own
 * chunk. The steps share entries_ and the stream's current position, so their order matters.
 */
#include "sdk/vst/PresetFile.h"

#include <cstring>
#include <limits>

#include "sdk/vst/ReadOnlyBStream.h"

namespace Kolvarden::Vst {

namespace {

// The id (4 bytes), version (4) and class id text (32) come first: 4 + 4 + 32 = 40.
constexpr int64 kListOffsetPosition = 40;

bool sameId(const char* a, const char* b)
{
    // Ids are four characters without a terminator, so string functions would run past them.
    return std::memcmp(a, b, 4) == 0;
}

bool stateAccepted(tresult r)
{
    // An object that does not implement its state is no reason to fail the whole preset.
    return r == kResultOk || r == kNotImplemented;
}

// Lowest byte first whatever the machine's own order: 0x1234 in two bytes is stored as 0x34, 0x12.
void putLE(uint8* out, uint64 v, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = uint8(v >> (8 * i));
}

uint64 getLE(const uint8* in, int n)
{
    uint64 v = 0;
    // Widened before the shift, since shifting an int by 32 or more is undefined.
    for (int i = 0; i < n; ++i)
        v |= uint64(in[i]) << (8 * i);
    return v;
}

// Hands a window on the entry's data to call; the window is released afterwards.
template <class F> tresult withWindow(IBStream* stream, const PresetFile::Entry& e, F call)
{
    // On the heap because the callee may keep a reference; the window then outlives this call and
    // keeps the source stream referenced too.
    auto* window = new ReadOnlyBStream(stream, e.offset, e.size);
    tresult r = call(window);
    window->release();
    return r;
}

} // namespace

const ChunkID& presetChunkId(ChunkType type)
{
    // Indexed by the enum's value, so the order must match ChunkType.
    static const ChunkID ids[] = { { 'V', 'S', 'T', '3' }, { 'C', 'o', 'm', 'p' }, { 'C', 'o', 'n', 't' },
        { 'P', 'r', 'o', 'g' }, { 'I', 'n', 'f', 'o' }, { 'L', 'i', 's', 't' } };
    return ids[int(type)];
}

PresetFile::PresetFile(IBStream* stream)
    : stream_(stream)
{
    if (stream_)
        stream_->addRef();
}

PresetFile::~PresetFile()
{
    if (stream_)
        stream_->release();
}

bool PresetFile::readExact(void* buffer, int32 n)
{
    int32 done = 0;
    // The count is checked as well as the result, because a stream may return kResultOk for a
    // short read, as ReadOnlyBStream does near its end.
    return stream_ && stream_->read(buffer, n, &done) == kResultOk && done == n;
}

bool PresetFile::writeExact(const void* buffer, int32 n)
{
    int32 done = 0;
    return stream_ && stream_->write(const_cast<void*>(buffer), n, &done) == kResultOk && done == n;
}

bool PresetFile::seekTo(int64 pos)
{
    int64 landed = -1;
    // The landing position is compared because a stream may clamp the target and still report
    // success.
    return stream_ && stream_->seek(pos, IBStream::kIBSeekSet, &landed) == kResultOk && landed == pos;
}

const PresetFile::Entry* PresetFile::findEntry(const ChunkID& id) const
{
    // The first match wins, so a repeated id in a loaded list has no effect.
    for (int32 i = 0; i < entryCount_; ++i)
        if (sameId(entries_[i].id, id))
            return &entries_[i];
    return nullptr;
}

bool PresetFile::writeHeader(const FUID& classId)
{
    classId_ = classId;
    uint8 header[kHeaderSize];
    std::memcpy(header, presetChunkId(ChunkType::kHeader), 4);
    putLE(header + 4, uint64(kFormatVersion), 4);
    // 32 characters plus a terminator; the terminator is not written to the file.
    char8 text[33];
    classId.toString(text);
    std::memcpy(header + 8, text, 32);
    putLE(header + kListOffsetPosition, 0, 8); // patched by writeChunkList
    return seekTo(0) && writeExact(header, int32(kHeaderSize));
}

bool PresetFile::beginChunk(Entry& e, ChunkType type)
{
    const ChunkID& id = presetChunkId(type);
    // Each chunk type may appear once in a saved preset, and the entry table has a fixed size.
    if (findEntry(id) || entryCount_ >= kMaxEntries)
        return false;
    std::memcpy(e.id, id, 4);
    return stream_ && stream_->tell(&e.offset) == kResultOk;
}

bool PresetFile::endChunk(Entry& e)
{
    // The size is measured from the stream position, so whoever wrote the chunk must leave the
    // stream at the end of its data. A chunk begun at 48 and ended at 148 gets size 100. Only now
    // does it join the list.
    int64 end = 0;
    if (entryCount_ >= kMaxEntries || stream_->tell(&end) != kResultOk || end < e.offset)
        return false;
    e.size = end - e.offset;
    entries_[entryCount_++] = e;
    return true;
}

bool PresetFile::storeComponentState(IComponent* component)
{
    Entry e {};
    return component && beginChunk(e, ChunkType::kComponentState)
        && stateAccepted(component->getState(stream_)) && endChunk(e);
}

bool PresetFile::storeControllerState(IEditController* controller)
{
    Entry e {};
    return controller && beginChunk(e, ChunkType::kControllerState)
        && stateAccepted(controller->getState(stream_)) && endChunk(e);
}

bool PresetFile::writeMetaInfo(const char8* text, int32 size)
{
    if (!text)
        return false;
    // A negative size means the text is null-terminated and its length is measured here.
    if (size < 0)
        size = int32(std::strlen(text));
    Entry e {};
    return beginChunk(e, ChunkType::kMetaInfo) && writeExact(text, size) && endChunk(e);
}

bool PresetFile::writeChunkList()
{
    // The list goes at the current position. With the data ending at 148, the header's offset
    // field receives 148, then the stream returns to 148 to write the list.
    int64 pos = 0;
    if (!stream_ || stream_->tell(&pos) != kResultOk)
        return false;
    uint8 offset[8];
    putLE(offset, uint64(pos), 8);
    if (!seekTo(kListOffsetPosition) || !writeExact(offset, 8) || !seekTo(pos))
        return false;
    uint8 head[8];
    std::memcpy(head, presetChunkId(ChunkType::kChunkList), 4);
    putLE(head + 4, uint64(entryCount_), 4);
    if (!writeExact(head, 8))
        return false;
    for (int32 i = 0; i < entryCount_; ++i) {
        // An entry takes 20 bytes: id 4, offset 8, size 8.
        uint8 raw[20];
        std::memcpy(raw, entries_[i].id, 4);
        putLE(raw + 4, uint64(entries_[i].offset), 8);
        putLE(raw + 12, uint64(entries_[i].size), 8);
        if (!writeExact(raw, 20))
            return false;
    }
    return true;
}

bool PresetFile::readChunkList()
{
    // Cleared first, so a failed read leaves no entries from before.
    entryCount_ = 0;
    if (!seekTo(0))
        return false;
    uint8 header[kHeaderSize];
    if (!readExact(header, 4) || !sameId(reinterpret_cast<char*>(header), presetChunkId(ChunkType::kHeader)))
        return false;
    if (!readExact(header + 4, 4) || !readExact(header + 8, 32)
        || !readExact(header + kListOffsetPosition, 8))
        return false;
    auto listOffset = int64(getLE(header + kListOffsetPosition, 8));
    // Entries must point inside the stream; a stream that cannot tell its length is only
    // guarded by the read window.
    int64 length = std::numeric_limits<int64>::max();
    int64 end = 0;
    // This moves the stream to its end; the seek to the list below sets the position again.
    if (stream_->seek(0, IBStream::kIBSeekEnd, &end) == kResultOk)
        length = end;
    // Zero is what writeHeader leaves until the list is written, so an unfinished save is refused.
    // An offset too large for int64 turns negative and is refused as well.
    if (listOffset <= 0 || !seekTo(listOffset))
        return false;

    char8 text[33];
    std::memcpy(text, header + 8, 32);
    text[32] = 0;
    classId_ = FUID();
    classId_.fromString(text);

    uint8 head[8];
    if (!readExact(head, 8) || !sameId(reinterpret_cast<char*>(head), presetChunkId(ChunkType::kChunkList)))
        return false;
    auto count = int32(getLE(head + 4, 4));
    if (count <= 0)
        return false;
    // Entries beyond the table's size are ignored; the preset still loads.
    if (count > kMaxEntries)
        count = kMaxEntries;
    for (int32 i = 0; i < count; ++i) {
        uint8 raw[20];
        // A list cut short keeps the entries read so far.
        if (!readExact(raw, 20))
            break;
        Entry e {};
        std::memcpy(e.id, raw, 4);
        e.offset = int64(getLE(raw + 4, 8));
        e.size = int64(getLE(raw + 12, 8));
        // Compared by subtraction because offset + size could overflow. With length 150 and offset
        // 100, size 50 is kept and 51 is skipped; a bad entry does not spoil the others.
        if (e.offset < kHeaderSize || e.size < 0 || e.offset > length || e.size > length - e.offset)
            continue;
        entries_[entryCount_++] = e;
    }
    return entryCount_ > 0;
}

bool PresetFile::savePreset(IBStream* stream, const FUID& classId, IComponent* component,
    IEditController* controller, const char8* metaInfo, int32 metaInfoSize)
{
    PresetFile file(stream);
    // The chain stops at the first failure. The list comes last because it needs every chunk's
    // entry.
    return file.writeHeader(classId) && file.storeComponentState(component)
        && (!controller || file.storeControllerState(controller))
        && (!metaInfo || file.writeMetaInfo(metaInfo, metaInfoSize)) && file.writeChunkList();
}

bool PresetFile::loadPreset(IBStream* stream, const FUID& classId, IComponent* component,
    IEditController* controller, const std::vector<FUID>* furtherClassIds)
{
    PresetFile file(stream);
    if (!component || !file.readChunkList())
        return false;
    // The class id is checked before any state is applied, so a preset of another class leaves the
    // component unchanged.
    bool accepted = file.classId() == classId;
    if (!accepted && furtherClassIds)
        for (const FUID& id : *furtherClassIds)
            accepted = accepted || file.classId() == id;
    if (!accepted)
        return false;
    const Entry* comp = file.findEntry(presetChunkId(ChunkType::kComponentState));
    if (!comp)
        return false;
    if (!stateAccepted(withWindow(stream, *comp, [&](IBStream* w) { return component->setState(w); })))
        return false;
    if (controller) {
        // The controller gets the component's chunk through a fresh window, which starts at the
        // beginning again, and then its own chunk if there is one. A failure here comes after the
        // component has already taken its new state.
        if (!stateAccepted(
                withWindow(stream, *comp, [&](IBStream* w) { return controller->setComponentState(w); })))
            return false;
        if (const Entry* cont = file.findEntry(presetChunkId(ChunkType::kControllerState)))
            if (!stateAccepted(
                    withWindow(stream, *cont, [&](IBStream* w) { return controller->setState(w); })))
                return false;
    }
    return true;
}

} // namespace Kolvarden::Vst
