#pragma once
// The preset-file calls of the effect windows: check a file's class id, load a file into a
// component, save a component into a file. Each sets errno to 0 first, so that after a
// failure errno is the C library's reason, or 0 when the file's content was at fault.
// [main-thread]

#include <string>
#include <vector>

#include "sdk/base/FUID.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/PresetFile.h"

namespace Kolvarden::Vst {

// -1 when the file cannot be opened or its chunk list cannot be read, 0 when its class id
// differs from classId, 1 when it equals.
int32 checkPresetClassId(const char8* path, const FUID& classId);

// One chunk of a preset file: listed (the file's list has it), and its bytes when it was read
// whole (complete; a chunk larger than the reader's limit is listed but not read).
struct PresetChunk {
    bool listed = false;
    bool complete = false;
    std::vector<uint8> bytes;
};
// Nothing listed when the file cannot be opened or its chunk list cannot be read.
PresetChunk readPresetChunk(const char8* path, ChunkType type, int64 maxBytes);

// Whether the component reads chunk as its state whole: asked of the component's own reader
// (IStateCheck), which takes every form it reads, not only the one it writes. A preset's
// component chunk it would not (cut short, damaged, longer than what it reads, or another
// effect's) would be read as values it does not hold. A component without that check takes
// only its own layout: exactly as long as the state it writes now, beginning with the same
// four bytes (false when it gives no state). Nothing is handed to setState.
bool componentReadsChunk(IComponent* component, const std::vector<uint8>& chunk);
// The same for the component chunk of the preset file in stream; false when the file's chunk
// list cannot be read or the chunk is larger than any state of ours. The stream is left at
// its start.
bool presetFitsComponent(IBStream* stream, IComponent* component);

// With a controller, loading and saving also take the controller's part of the file (its
// component-state sync and its own state), as a host does with an effect's preset.
class PresetLoader {
public:
    explicit PresetLoader(IComponent* component, IEditController* controller = nullptr)
        : component_(component)
        , controller_(controller)
    {
    }
    bool load(const char8* path, const FUID& classId);

private:
    IComponent* component_;
    IEditController* controller_;
};

class PresetSaver {
public:
    explicit PresetSaver(IComponent* component, IEditController* controller = nullptr)
        : component_(component)
        , controller_(controller)
    {
    }
    // Writes a temporary file beside path and renames it over path only when the whole file
    // was written and reached the disk (qb::osal::FileReplacement): a failing save leaves an
    // existing file as it was. A file the user may not write, or no regular file, is refused
    // (errno as the system gives it, EINVAL for no regular file).
    bool save(const char8* path, const FUID& classId);
    // After a failed save: the temporary file, holding the preset, when it could not be removed.
    const std::string& leftOver() const { return leftOver_; }

private:
    IComponent* component_;
    IEditController* controller_;
    std::string leftOver_;
};

} // namespace Kolvarden::Vst
