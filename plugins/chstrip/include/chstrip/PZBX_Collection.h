#pragma once
// The scan of the morph-data folder: <common documents>/Orvane/PZBX, its ".pzqx" files and
// one level of collection folders. Called from the storage's constructor; the scan a process
// made is shared by every storage that lists the same folder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chstrip/PZBX_Data.h"

namespace qb::chstrip {

// The machine's common documents folder: $QB318_COMMON_DOCUMENTS when set and not empty; else
// the one installed with this module (installedDocumentsFolder of its own file) when it is a
// folder; else the machine-wide default /var/lib/qb318/documents.
std::string commonDocumentsFolder();

// The documents folder installed with a module at modulePath: PREFIX/share/qb318/documents for
// a module installed as PREFIX/lib/vst3/NAME.vst3/Contents/x86_64-linux/FILE or as the
// application's effect-editor plug-in PREFIX/bin/fx/FILE; empty for a module anywhere else.
std::string installedDocumentsFolder(const std::string& modulePath);

// The scanning interface: appends the nodes found to a list.
class PZBX_CollectionImp {
public:
    virtual ~PZBX_CollectionImp() = default;
    // False when there is nothing to scan (no root folder).
    virtual bool enumerate(PZBX_Data::List& list) = 0;
};

// What a folder lists: its entries' names and file numbers, as a count and a hash. A file
// added, removed, renamed or replaced changes it (a file rewritten in place does not); file
// times would not do, as they move in steps of milliseconds.
struct PZBX_FolderStamp {
    std::string path;
    bool present = false;
    std::size_t entries = 0;
    std::uint64_t hash = 0;

    static PZBX_FolderStamp of(const std::string& path);
    bool same(const PZBX_FolderStamp& other) const;
};

// The file-system scanner. Only regular files (links followed) named *.pzqx (the extension
// in any letter case) become data sets, holding at most the first 513 bytes of the file;
// sub-folders of the root become collections of their own such files; anything deeper,
// anything unreadable and every other entry is left out without a report. Names are read as
// every 8-bit name of the suite (UTF-8, else the system code page). Entries are taken in name
// order (lessThan's), so every machine lists the same tree; a tree larger than the caps
// keeps what comes first in that order, and the scan says on standard error what it left.
class PZBX_PosixCollectionImp : public PZBX_CollectionImp {
public:
    // Data sets of one tree, at most; and folder entries looked at in one folder (a folder
    // larger than that is cut in the file system's order).
    static constexpr std::size_t kMaxDataSets = 10000;
    static constexpr std::size_t kMaxFolderEntries = std::size_t(1) << 18;

    // root: the PZBX folder; empty = the default under commonDocumentsFolder().
    explicit PZBX_PosixCollectionImp(std::string root = {}, std::size_t maxDataSets = kMaxDataSets);

    bool enumerate(PZBX_Data::List& list) override;
    // The root, and whether it exists as a folder.
    const std::string& getRootFolder() const { return root_; }
    bool rootExists() const;
    // The folders the last enumerate listed (the root first), each stamped before it was read.
    const std::vector<PZBX_FolderStamp>& folders() const { return folders_; }

private:
    void scanFolder(int depth, const std::string& folder, PZBX_Data::List& list);

    std::string root_;
    std::size_t maxDataSets_;
    std::size_t dataSets_ = 0;
    bool full_ = false; // a data set was left out for the cap
    bool cut_ = false; // a folder had more entries than are looked at
    std::vector<PZBX_FolderStamp> folders_;
};

// The scanning front.
class PZBX_Collection {
public:
    using Tree = std::shared_ptr<const PZBX_Data::List>;

    // Appends the tree under root (empty = the default) to list, read now.
    static bool scan(PZBX_Data::List& list, const std::string& root = {});
    // The tree under root (empty = the default) as this process read it, shared by all that
    // hold it: read again only when nobody holds it any longer or one of its folders changed,
    // so that the strips of one host do not each read and keep a copy. [any-thread]
    static Tree shared(const std::string& root = {});
};

} // namespace qb::chstrip
