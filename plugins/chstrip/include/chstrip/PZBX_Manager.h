#pragma once
// The morph-data manager: the whole tree of data sets read once, sorted, the rows the
// browser shows (expanded collections list their data sets, indented), the lookups by name,
// the selected data set and the send of a block to the device through the owner storage.
// Used on the host's main thread only; not thread-safe.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chstrip/ChStripMorphTable.h"
#include "chstrip/PZBX_Data.h"

namespace qb::chstrip {

// What the manager needs of its owner storage.
class PZBX_Owner {
public:
    virtual ~PZBX_Owner() = default;
    // The device's morph name of the owner's unit; all zero without a device.
    virtual void readMorphName(MorphName& name) = 0;
    // The device's morph identifier; all zero without a device.
    virtual void readMorphId(std::array<uint8_t, 4>& id) = 0;
    // Writes a block to the device's morph memory: a MorphBlockResult.
    virtual int32_t sendMorphBlock(const char* name, const uint8_t* block, int64_t size) = 0;
};

class PZBX_Manager {
public:
    // owner may be null (no lookups on the device, no sends) and must outlive the manager.
    // root: the PZBX folder to scan; empty = the default.
    explicit PZBX_Manager(PZBX_Owner* owner, std::string root = {});
    virtual ~PZBX_Manager();
    PZBX_Manager(const PZBX_Manager&) = delete;
    PZBX_Manager& operator=(const PZBX_Manager&) = delete;

    // Takes the root folder's tree (the scan this process shares, PZBX_Collection) into the
    // top-level list (appending), sorts it, refreshRows.
    virtual void rebuild();
    virtual const std::vector<std::unique_ptr<PZBX_Select>>& getRows() const { return rows_; }
    virtual PZBX_Data* getSelection() const { return selection_; }
    // Remembers node (not owned; null clears) and the selection it replaces.
    virtual void setSelection(PZBX_Data* node);
    // The first data set, depth first in list order, whose name begins with the first
    // length bytes of name (case-sensitive); null when none. identifier takes no part.
    virtual PZBX_Data* findByName(const char* name, int32_t length, const uint8_t* identifier,
        const std::vector<PZBX_Data*>& list) const;
    // The data set the device's morph name names: the one of exactly that name, else the
    // first whose name begins with it. Null without an owner or with an empty device name
    // (a device that is not attached names nothing).
    virtual PZBX_Data* findDeviceSelection();
    // Appends the rows of list at depth; expanded collections add their data sets sorted.
    virtual void buildRows(int32_t depth, const std::vector<PZBX_Data*>& list);
    virtual void refreshRows();
    virtual void collapseChildren(const std::vector<PZBX_Data*>& list);
    virtual void collapseAll();
    // The first data set whose name equals name exactly, depth first in list order.
    virtual PZBX_Data* findByExactName(const char* name) const;
    // The owner's sendMorphBlock; kMorphBlockNoDevice without an owner.
    virtual int32_t sendMorphBlock(const char* name, const uint8_t* block, int64_t size);
    // Sends the selected data set. When the send fails the selection goes back to what it
    // was before the last setSelection, so a refused choice never shows as loaded. Answers
    // the send's result (kMorphBlockBadSize when nothing or a collection is selected).
    virtual int32_t sendSelection();
    virtual void clearItems();
    virtual void clearRows();

    // The top-level nodes, in sorted order.
    std::vector<PZBX_Data*> topLevel() const;

private:
    PZBX_Data* findExact(const char* name, const PZBX_Data::List& list) const;

    PZBX_Owner* owner_;
    std::string root_;
    std::shared_ptr<const PZBX_Data::List> tree_; // kept, so that later managers share it
    PZBX_Data::List items_;
    std::vector<std::unique_ptr<PZBX_Select>> rows_;
    PZBX_Data* selection_ = nullptr;
    PZBX_Data* previousSelection_ = nullptr;
};

} // namespace qb::chstrip
