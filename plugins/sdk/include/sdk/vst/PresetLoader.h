#pragma once
// The preset-file calls of the effect windows: check a file's class id, load a file into a
// component, save a component into a file. Each sets errno to 0 first, so that after a
// failure errno is the C library's reason, or 0 when the file's content was at fault.
// [main-thread]

#include "sdk/base/FUID.h"
#include "sdk/vst/IComponent.h"

namespace Kolvarden::Vst {

// -1 when the file cannot be opened or its chunk list cannot be read, 0 when its class id
// differs from classId, 1 when it equals.
int32 checkPresetClassId(const char8* path, const FUID& classId);

class PresetLoader {
public:
    explicit PresetLoader(IComponent* component)
        : component_(component)
    {
    }
    bool load(const char8* path, const FUID& classId);

private:
    IComponent* component_;
};

class PresetSaver {
public:
    explicit PresetSaver(IComponent* component)
        : component_(component)
    {
    }
    // Writes a temporary file beside path and renames it over path only when the whole file
    // was written and reached the disk: a failing save leaves an existing file as it was.
    bool save(const char8* path, const FUID& classId);

private:
    IComponent* component_;
};

} // namespace Kolvarden::Vst
