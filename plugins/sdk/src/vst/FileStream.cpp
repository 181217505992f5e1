/*
 * Wraps a stdio FILE as a reference-counted IBStream. A stream comes from open or adopt, both of
 * which give null instead of a stream without a file, so the other methods use file_ unchecked.
 * The stream owns the FILE and closes it when release brings the count to zero.
 */
#include "sdk/vst/FileStream.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "osal/RegularFile.h"

namespace Kolvarden::Vst {

FileStream* FileStream::open(const char8* path, const char8* mode)
{
    if (!path || !mode)
        return nullptr;
    if (mode[0] != 'r' || std::strchr(mode, '+'))
        return adopt(std::fopen(path, mode));
    // A preset named by a user may be a FIFO or a device: read only a regular file, and never
    // wait on the open.
    const int fd = qb::osal::openRegularFile(path);
    if (fd < 0)
        return nullptr;
    // fdopen takes over the descriptor only when it succeeds, so a failure closes it here. errno
    // is put back because close may overwrite the cause.
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return adopt(file);
}

FileStream* FileStream::adopt(std::FILE* file)
{
    return file ? new FileStream(file) : nullptr;
}

FileStream::~FileStream()
{
    std::fclose(file_);
}

tresult FileStream::queryInterface(const TUID iid, void** obj)
{
    if (queryAs<IBStream>(this, iid, obj))
        return kResultOk;
    if (iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FileStream::addRef()
{
    return uint32(count_.fetch_add(1) + 1);
}

uint32 FileStream::release()
{
    // left is a local, so it can still be returned after the object has deleted itself.
    int32 left = count_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return uint32(left);
}

tresult FileStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A short transfer still reports its count: asking for 10 bytes with 4 left stores 4 and
    // returns kResultFalse. Asking for 0 bytes succeeds.
    size_t done = numBytes > 0 && buffer ? std::fread(buffer, 1, size_t(numBytes), file_) : 0;
    if (numBytesRead)
        *numBytesRead = int32(done);
    return numBytes >= 0 && done == size_t(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    size_t done = numBytes > 0 && buffer ? std::fwrite(buffer, 1, size_t(numBytes), file_) : 0;
    if (numBytesWritten)
        *numBytesWritten = int32(done);
    return numBytes >= 0 && done == size_t(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::seek(int64 pos, int32 mode, int64* result)
{
    int whence = mode == kIBSeekSet ? SEEK_SET
        : mode == kIBSeekCur        ? SEEK_CUR
        : mode == kIBSeekEnd        ? SEEK_END
                                    : -1;
    // An unknown mode is refused before the file position is touched.
    if (whence < 0 || fseeko(file_, off_t(pos), whence) != 0)
        return kResultFalse;
    if (result)
        *result = int64(ftello(file_));
    return kResultOk;
}

tresult FileStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = int64(ftello(file_));
    return kResultOk;
}

bool FileStream::sync()
{
    // The order matters: fflush hands stdio's buffer to the kernel, and fsync can only push out
    // what the kernel already has.
    return std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
}

} // namespace Kolvarden::Vst
