#pragma once
// Every file the suite writes for a user (settings, scene and preset files, downloads) replaces
// the old one only once the new contents are whole on the disk: they go into a temporary file
// in the same folder, which is flushed and renamed over the old file. Whatever step fails, the
// old file stays as it was. A file the user may not write, or that is no regular file, is
// refused before anything is made. No Qt. [any-thread, one object per thread]

#include <cstddef>
#include <string>

namespace qb::osal {

class FileReplacement {
public:
    enum class Failure {
        kNone,
        kRefused, // the file may not be written by this process, or is no regular file
        kNotMade, // the temporary file could not be made (the folder refused it)
        kNotWritten, // it could not be written whole, flushed or renamed over the file
    };

    // What a link at the path stands for.
    enum class Links {
        // The file it names is replaced (a link to nothing names the file to make): a user's
        // own link to a document they open and save.
        kFollowed,
        // The link itself gives way to the new file, and what it names is never opened: a name
        // in a folder others may write, where a link there may be another user's (downloads).
        kReplaced,
    };

    // A folder in which the new file is made before its name is known; retarget() names it.
    struct InFolder {
        const char* folder;
    };

    // Begins to replace the file at path, or to make it. The temporary file has a short name of
    // its own (".qb" and six letters or digits), so that any name that exists can be replaced.
    // Check failure() before writing.
    explicit FileReplacement(const char* path, Links links = Links::kFollowed);
    // Begins a new file in where.folder, for a name that retarget() gives before commit(); until
    // then it replaces nothing. It is made readable as a new file is (0666 less the umask).
    FileReplacement(InFolder where, Links links);
    // Removes the temporary file unless commit() renamed it.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file's descriptor, open for writing; -1 once a step failed or after commit.
    // A caller may write through it itself (then checks its own writes) or through write().
    int fd() const { return fd_; }
    // Writes all of size bytes; false (kNotWritten, error()) when any write fails.
    bool write(const void* data, std::size_t size);
    // Names the file to replace or make from now on, checked as the constructor checks its path
    // (false with kRefused when refused; existed() and the old owner and mode are path's). The
    // new file stays where it was made until commit(), which takes it there, by way of a copy
    // beside path when path lies on another file system.
    bool retarget(const char* path);
    // Flushes the temporary file to the disk, gives it the old file's owner and mode (a new
    // file: 0666 less the umask), and renames it over the file. false, the old file as it was
    // and the temporary file removed (see leftOver), when any step fails or failed before, or
    // when no name was given.
    bool commit();
    // Removes the temporary file now, leaving the old file as it was.
    void discard();

    Failure failure() const { return failure_; }
    // The errno of the step that failed; EINVAL with notRegular() for something other than a
    // regular file at the path.
    int error() const { return error_; }
    bool notRegular() const { return notRegular_; }
    // Whether something was there to replace: a file (links followed), or with kReplaced any
    // entry, a link included.
    bool existed() const { return existed_; }
    // The temporary file's path when it could not be removed after a failure (a folder that
    // takes new names but lets none go, say): it holds the new contents. Empty otherwise.
    const std::string& leftOver() const { return leftOver_; }

private:
    bool setTarget(const char* path);
    void makeTemporary(const std::string& folder, unsigned mode);
    bool moveAcross();
    void fail(Failure failure, int error);
    void removeTemporary();

    Links links_;
    std::string target_;
    std::string temporary_;
    std::string leftOver_;
    int fd_ = -1;
    Failure failure_ = Failure::kNone;
    int error_ = 0;
    bool notRegular_ = false;
    bool existed_ = false;
    bool keepsOld_ = false; // a regular file is there whose owner and mode the new one takes
    bool committed_ = false;
    unsigned ownerId_ = 0;
    unsigned groupId_ = 0;
    unsigned mode_ = 0;
};

// Why path may not be replaced: 0 when nothing is there or a regular file this process may
// write (as opening it for writing would find, with the effective ids: root may write what the
// system lets root write); with kReplaced also when a link is there, whatever it names;
// otherwise the errno, EINVAL with *notRegular set for something other than a regular file.
// [any-thread]
int replaceRefusal(const char* path, bool* notRegular = nullptr,
    FileReplacement::Links links = FileReplacement::Links::kFollowed);

} // namespace qb::osal
