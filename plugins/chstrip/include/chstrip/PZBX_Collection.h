#pragma once
// The scan of the morph-data folder: <common documents>/Orvane/PZBX, its ".pzqx" files and
// one level of collection folders. Called from the storage's constructor (the host's main
// thread); no shared state.

#include <string>

#include "chstrip/PZBX_Data.h"

namespace qb::chstrip {

// The machine's common documents folder: $QB318_COMMON_DOCUMENTS when set and not empty; else
// the one installed with this module (installedDocumentsFolder of its own file) when it is a
// folder; else the machine-wide default /var/lib/qb318/documents.
std::string commonDocumentsFolder();

// The documents folder installed with a module at modulePath: PREFIX/share/qb318/documents for
// a module installed as PREFIX/lib/vst3/NAME.vst3/Contents/x86_64-linux/FILE; empty for a
// module anywhere else.
std::string installedDocumentsFolder(const std::string& modulePath);

// The scanning interface: appends the nodes found to a list.
class PZBX_CollectionImp {
public:
    virtual ~PZBX_CollectionImp() = default;
    // False when there is nothing to scan (no root folder).
    virtual bool enumerate(PZBX_Data::List& list) = 0;
};

// The file-system scanner. Only regular files (links followed) named *.pzqx (the extension
// in any letter case) whose name is valid UTF-8 become data sets, holding at most the first
// 513 bytes of the file; sub-folders of the root become collections of their own such
// files; anything deeper, anything unreadable and every other entry is left out without a
// report. Entries are taken in name order (lessThan's), so every machine lists the same
// tree.
class PZBX_PosixCollectionImp : public PZBX_CollectionImp {
public:
    // root: the PZBX folder; empty = the default under commonDocumentsFolder().
    explicit PZBX_PosixCollectionImp(std::string root = {});

    bool enumerate(PZBX_Data::List& list) override;
    // The root, and whether it exists as a folder.
    const std::string& getRootFolder() const { return root_; }
    bool rootExists() const;

private:
    void scanFolder(int depth, const std::string& folder, PZBX_Data::List& list);

    std::string root_;
};

// The scanning front: one scanner per scan.
class PZBX_Collection {
public:
    // Appends the tree under root (empty = the default) to list.
    static bool scan(PZBX_Data::List& list, const std::string& root = {});
};

} // namespace qb::chstrip
