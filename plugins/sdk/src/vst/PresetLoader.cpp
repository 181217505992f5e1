#include "sdk/vst/PresetLoader.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sdk/vst/FileStream.h"
#include "sdk/vst/PresetFile.h"

namespace Kolvarden::Vst {

namespace {

// Creates a new file beside path for writing, with the mode an existing file at path has.
std::FILE* createBeside(const std::string& path, std::string& tempPath)
{
    struct stat existing { };
    mode_t mode = stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // The creation mode passed the umask; a replaced file keeps its own mode.
        if (existing.st_mode)
            fchmod(fd, mode);
        std::FILE* file = fdopen(fd, "wb");
        if (!file) {
            int saved = errno;
            ::close(fd);
            unlink(tempPath.c_str());
            errno = saved;
        }
        return file;
    }
    return nullptr;
}

} // namespace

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
        out.listed = entry != nullptr;
        if (entry && entry->size <= maxBytes
            && stream->seek(entry->offset, IBStream::kIBSeekSet, nullptr) == kResultOk) {
            out.bytes.resize(size_t(entry->size));
            int32 got = 0;
            out.complete = entry->size == 0
                || (stream->read(out.bytes.data(), int32(entry->size), &got) == kResultOk
                    && got == entry->size);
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
        return false;
    }
}

bool PresetSaver::save(const char8* path, const FUID& classId)
{
    std::string tempPath;
    try {
        errno = 0;
        if (!path || !*path)
            return false;
        FileStream* stream = FileStream::adopt(createBeside(path, tempPath));
        if (!stream)
            return false;
        int64 size = 0;
        bool ok = PresetFile::savePreset(stream, classId, component_, controller_) && stream->sync()
            && stream->seek(0, IBStream::kIBSeekEnd, &size) == kResultOk && size > 0;
        stream->release();
        if (ok && std::rename(tempPath.c_str(), path) == 0)
            return true;
    } catch (...) {
    }
    if (!tempPath.empty()) {
        int saved = errno;
        unlink(tempPath.c_str());
        errno = saved;
    }
    return false;
}

} // namespace Kolvarden::Vst
