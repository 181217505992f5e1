/*
 * Loads and saves presets by path, and inspects them without applying them. Loading passes a file
 * stream to PresetFile; saving writes a replacement file and commits it only after every step has
 * succeeded. The inspecting functions read the chunk list, copy one chunk into memory and compare
 * it, or let the component check it through an in-memory stream. Load and save clear errno first,
 * so that a value found afterwards stems from that call.
 */
#include "sdk/vst/PresetLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sdk/vst/FileStream.h"
#include "sdk/vst/IStateCheck.h"
#include "sdk/vst/PresetFile.h"

#include "osal/FileReplacement.h"

namespace Kolvarden::Vst {

namespace {

// A component chunk larger than this is none of our effects' states.
constexpr int64 kMaxComponentState = 1 << 20;

// A state in memory: what a component writes as its state, or a chunk handed to it to read.
class StateBytes : public IBStream {
public:
    StateBytes() = default;
    // Works on a copy, so the caller's chunk stays unchanged whatever is done to the stream.
    explicit StateBytes(const std::vector<uint8>& chunk)
        : bytes(chunk)
    {
    }
    tresult queryInterface(const TUID, void** obj) override
    {
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    // Lives on its caller's stack: a component has no business keeping the stream.
    uint32 addRef() override { return 1; }
    // The fixed count means that release does not delete the object.
    uint32 release() override { return 1; }
    // At most what is left; kResultOk and nothing read at the end.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytesRead)
            *numBytesRead = 0;
        if (!buffer || numBytes < 0)
            return kInvalidArgument;
        // seek may place the position past the end, so the remainder is held at 0: with 10 bytes
        // and position 12, nothing is left.
        const int64 left = std::max<int64>(int64(bytes.size()) - position_, 0);
        const int32 n = int32(std::min<int64>(numBytes, left));
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (n > 0)
            std::memcpy(buffer, bytes.data() + position_, size_t(n));
        position_ += n;
        if (numBytesRead)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytesWritten)
            *numBytesWritten = 0;
        // A write that would pass the limit is refused whole: at position 1048570, 6 more bytes
        // fit and 7 do not.
        if (!buffer || numBytes < 0 || position_ + numBytes > kMaxComponentState)
            return kResultFalse;
        // Grows only when the write passes the end. A gap left by an earlier seek is filled with
        // zeros, and overwriting inside keeps the size.
        if (bytes.size() < size_t(position_ + numBytes))
            bytes.resize(size_t(position_ + numBytes));
        std::memcpy(bytes.data() + position_, buffer, size_t(numBytes));
        position_ += numBytes;
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position_ : int64(bytes.size());
        // An unknown mode was given the end as its base above, but is refused here before the
        // position changes.
        if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0 || base + pos > kMaxComponentState)
            return kResultFalse;
        position_ = base + pos;
        if (result)
            *result = position_;
        return kResultOk;
    }
    tresult tell(int64* pos) override
    {
        if (pos)
            *pos = position_;
        return pos ? kResultOk : kInvalidArgument;
    }

    std::vector<uint8> bytes;

private:
    int64 position_ = 0;
};

} // namespace

bool componentReadsChunk(IComponent* component, const std::vector<uint8>& chunk)
{
    if (!component)
        return false;
    void* obj = nullptr;
    // A component that offers IStateCheck judges the chunk itself; the comparison further down is
    // only for those that do not.
    if (component->queryInterface(IStateCheck::iid, &obj) == kResultOk && obj) {
        auto* check = static_cast<IStateCheck*>(obj);
        StateBytes stream(chunk);
        const bool whole = check->checkState(&stream) == kResultOk;
        check->release();
        return whole;
    }
    // Otherwise the component's own current state serves as the pattern: the chunk must have the
    // same size and the same first 4 bytes, while the rest may differ. Against an own state of 40
    // bytes, a chunk of 44 fails.
    StateBytes own;
    if (component->getState(&own) != kResultOk || own.bytes.size() < 4)
        return false;
    // The size test comes first and guarantees that the chunk has the 4 bytes compared next.
    return chunk.size() == own.bytes.size()
        && std::equal(own.bytes.begin(), own.bytes.begin() + 4, chunk.begin());
}

bool presetFitsComponent(IBStream* stream, IComponent* component)
{
    if (!stream)
        return false;
    bool fits = false;
    {
        PresetFile file(stream);
        const PresetFile::Entry* entry
            = file.readChunkList() ? file.findEntry(presetChunkId(ChunkType::kComponentState)) : nullptr;
        // The size is limited before the buffer is allocated, so a huge size in the list cannot
        // demand that much memory.
        if (entry && entry->size <= kMaxComponentState
            && stream->seek(entry->offset, IBStream::kIBSeekSet, nullptr) == kResultOk) {
            std::vector<uint8> chunk(size_t(entry->size));
            int32 got = 0;
            // An empty chunk needs no read, but the component still decides whether it fits.
            fits = (chunk.empty()
                       || (stream->read(chunk.data(), int32(chunk.size()), &got) == kResultOk
                           && got == int32(chunk.size())))
                && componentReadsChunk(component, chunk);
        }
    }
    // Rewound whatever the outcome, so that the caller can load from the same stream afterwards.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return fits;
}

// Gives 1 for a matching class id, 0 for a different one and -1 when the file cannot be opened or
// has no usable chunk list.
int32 checkPresetClassId(const char8* path, const FUID& classId)
{
    FileStream* stream = FileStream::open(path, "rb");
    if (!stream)
        return -1;
    int32 answer = -1;
    {
        PresetFile file(stream);
        if (file.readChunkList())
            answer = file.classId() == classId ? 1 : 0;
    }
    stream->release();
    return answer;
}

PresetChunk readPresetChunk(const char8* path, ChunkType type, int64 maxBytes)
{
    PresetChunk out;
    FileStream* stream = FileStream::open(path, "rb");
    if (!stream)
        return out;
    {
        PresetFile file(stream);
        const PresetFile::Entry* entry = file.readChunkList() ? file.findEntry(presetChunkId(type)) : nullptr;
        // Set apart from complete, so a caller can tell a preset without this chunk from one whose
        // chunk is too large or could not be read.
        out.listed = entry != nullptr;
        if (entry && entry->size <= maxBytes
            && stream->seek(entry->offset, IBStream::kIBSeekSet, nullptr) == kResultOk) {
            out.bytes.resize(size_t(entry->size));
            int32 got = 0;
            out.complete = entry->size == 0
                || (stream->read(out.bytes.data(), int32(entry->size), &got) == kResultOk
                    && got == entry->size);
            // A partly read chunk is dropped, so the caller does not see half of it.
            if (!out.complete)
                out.bytes.clear();
        }
    }
    stream->release();
    return out;
}

bool PresetLoader::load(const char8* path, const FUID& classId)
{
    try {
        errno = 0;
        FileStream* stream = FileStream::open(path, "rb");
        if (!stream)
            return false;
        bool ok = PresetFile::loadPreset(stream, classId, component_, controller_);
        stream->release();
        return ok;
    } catch (...) {
        // Exceptions, such as a failed allocation, end here as an ordinary failure.
        return false;
    }
}

bool PresetSaver::save(const char8* path, const FUID& classId)
{
    // Cleared up front, so an early return does not show a name from an earlier save.
    leftOver_.clear();
    try {
        errno = 0;
        if (!path || !*path)
            return false;
        // The old file is replaced only once the new one is whole on the disk; a file the user
        // may not write is refused.
        qb::osal::FileReplacement file(path);
        if (file.failure() != qb::osal::FileReplacement::Failure::kNone) {
            errno = file.error();
            return false;
        }
        // The stream closes its descriptor when it goes, while the replacement still needs its own
        // for the commit, so the stream gets a duplicate.
        const int fd = ::dup(file.fd());
        std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (!out && fd >= 0)
            ::close(fd);
        FileStream* stream = FileStream::adopt(out);
        int64 size = 0;
        // sync comes before the commit, so that the data is on the disk before the new file takes
        // the old one's place. An empty result counts as a failure.
        bool ok = stream && PresetFile::savePreset(stream, classId, component_, controller_) && stream->sync()
            && stream->seek(0, IBStream::kIBSeekEnd, &size) == kResultOk && size > 0;
        // Saved before the release, because closing the file may change errno.
        int error = errno;
        if (stream)
            stream->release();
        ok = ok && file.commit();
        if (!ok) {
            file.discard();
            leftOver_ = file.leftOver();
            // The replacement's own error is preferred; without one, the error from writing the
            // stream is reported.
            errno = file.error() != 0 ? file.error() : error;
        }
        return ok;
    } catch (...) {
    }
    return false;
}

} // namespace Kolvarden::Vst
