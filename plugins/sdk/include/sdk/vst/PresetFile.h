#pragma once
// Reader and writer of ".vstpreset" files: a header ("VST3", version, class id as 32 hex
// characters, offset of the chunk list), the chunk data back to back from offset 48, and the
// chunk list at the end ("List", count, then id, offset and size per entry). All integers are
// little-endian. One object per read or write pass. [any-thread, one pass per object]

#include <cstddef>
#include <vector>

#include "sdk/base/FUID.h"
#include "sdk/base/IBStream.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"

namespace Kolvarden::Vst {

using ChunkID = char[4];

enum class ChunkType { kHeader, kComponentState, kControllerState, kProgramData, kMetaInfo, kChunkList };

// The four bytes of a chunk type ("VST3", "Comp", "Cont", "Prog", "Info", "List").
const ChunkID& presetChunkId(ChunkType type);

class PresetFile {
public:
    static constexpr int32 kMaxEntries = 128;
    static constexpr int64 kHeaderSize = 48;
    static constexpr int32 kFormatVersion = 1;

    struct Entry {
        ChunkID id;
        int64 offset; // from the start of the file
        int64 size;
    };

    // Takes a reference on the stream (none for null) and releases it on destruction.
    explicit PresetFile(IBStream* stream);
    ~PresetFile();
    PresetFile(const PresetFile&) = delete;
    PresetFile& operator=(const PresetFile&) = delete;

    // Writes header, "Comp" from the component, "Cont" from the controller when given, "Info"
    // from the text when given (size < 0: up to its terminator), then the list. False at the
    // first failing step; the stream then holds what was written so far.
    static bool savePreset(IBStream* stream, const FUID& classId, IComponent* component,
        IEditController* controller = nullptr, const char8* metaInfo = nullptr, int32 metaInfoSize = -1);
    // Reads the list; the file's class id must be classId or one of the further ids. Hands
    // "Comp" to the component (and the controller's setComponentState) and "Cont", when
    // present, to the controller. A state call answering 0 or not implemented succeeds.
    static bool loadPreset(IBStream* stream, const FUID& classId, IComponent* component,
        IEditController* controller = nullptr, const std::vector<FUID>* furtherClassIds = nullptr);

    // Reads header and list. Entries whose data do not lie inside the stream (offset below the
    // header, negative size, or end beyond the stream's length) are dropped. True when at
    // least one entry was kept. A class id text that does not parse leaves the zero id.
    bool readChunkList();
    const Entry* findEntry(const ChunkID& id) const;
    const FUID& classId() const { return classId_; }
    int32 entryCount() const { return entryCount_; }
    const Entry& entryAt(int32 i) const { return entries_[i]; }

    // The write steps of savePreset, in the order a file needs them.
    bool writeHeader(const FUID& classId);
    bool storeComponentState(IComponent* component);
    bool storeControllerState(IEditController* controller);
    bool writeMetaInfo(const char8* text, int32 size);
    bool writeChunkList();

private:
    bool beginChunk(Entry& e, ChunkType type);
    bool endChunk(Entry& e);
    bool readExact(void* buffer, int32 n);
    bool writeExact(const void* buffer, int32 n);
    bool seekTo(int64 pos);

    IBStream* stream_;
    FUID classId_;
    Entry entries_[kMaxEntries] {};
    int32 entryCount_ = 0;
};

} // namespace Kolvarden::Vst
