// A folder whose file system is full, for writes that must fail for want of room, in a process
// of its own (a test's helper program): a tmpfs of that process's own mounted over the folder
// where it may mount one (CI runs as root), else a limit on the size of its files.
#pragma once

#include <string>
#include <vector>

namespace qb::test {

enum class FullFolder {
    kNone, // neither could be had
    kTmpfs, // writes fail with ENOSPC
    kSizeLimit, // writes beyond the limit fail with EFBIG; SIGXFSZ is ignored
};

// Makes folder's file system full but for free bytes: a tmpfs in a mount namespace of this
// process's own, holding copies of the regular files that were in the folder and a filler
// file (".filler"); or else no file of this process may grow beyond free bytes. Call before any
// thread starts: only a process of one thread may have a mount namespace of its own.
FullFolder makeFolderFull(const std::string& folder, long free);

// What a helper program that writes into a folder made full prints, one a line: "full: tmpfs"
// or "full: size limit" before the write, and after it "unchanged" or "changed" (the file's
// bytes against those it had before the folder was made full) and "entry: NAME" for each entry
// of the folder but the filler.
class FullFolderWrite {
public:
    // Takes "--full FREE" off the front of args, where it stands.
    explicit FullFolderWrite(std::vector<std::string>& args);
    bool full() const { return free_ >= 0; }
    // Keeps file's bytes, then, with --full, makes folder full; false when it could not be.
    // Before any thread starts.
    bool begin(const std::string& folder, const std::string& file);
    // After the write.
    void end() const;

private:
    long free_ = -1;
    std::string folder_;
    std::string file_;
    std::string before_;
    bool existed_ = false;
};

} // namespace qb::test
