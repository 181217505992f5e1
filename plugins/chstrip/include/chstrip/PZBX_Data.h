#pragma once
// One node of the morph-data tree: a data set (the bytes of one ".pzqx" file) or a
// collection (a folder of data sets). Not thread-safe; owned by the tree. Its name and bytes
// never change once filled and are shared with its clones, which have their own expansion.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "chstrip/ChStripMorphTable.h"

namespace qb::chstrip {

class PZBX_Data {
public:
    using List = std::vector<std::unique_ptr<PZBX_Data>>;

    PZBX_Data() = default;
    virtual ~PZBX_Data() = default;
    PZBX_Data(const PZBX_Data&) = delete;
    PZBX_Data& operator=(const PZBX_Data&) = delete;

    // Collections before data sets; within a kind by name, ASCII letters without regard to
    // case (the raw bytes break ties).
    virtual bool lessThan(const PZBX_Data& other) const;
    // True unless the node holds data (a 0-byte file is a collection without children).
    virtual bool isCollection() const { return content_->data.empty(); }
    virtual bool isExpanded() const { return expanded_; }
    virtual void setExpanded(bool flag) { expanded_ = flag; }
    // Zero-terminated, at most 255 bytes (UTF-8).
    virtual const char* getName() const { return content_->name.data(); }
    // The identifier bytes 16..19 of the data; false (id untouched) when the data is
    // shorter.
    virtual bool getId(uint8_t (&id)[4]) const;
    // The data read from the file (null for a collection), getSize() bytes.
    virtual const uint8_t* getHandle() const { return isCollection() ? nullptr : content_->data.data(); }
    // Bytes held: the file's size, except that more than 513 bytes are never read, so a
    // larger file holds 513 (still not a morph block's size).
    virtual int32_t getSize() const { return int32_t(content_->data.size()); }
    // The file's size on disk.
    virtual uint64_t getFileSize() const { return content_->fileSize; }
    // Non-owning copy of the children in list order.
    virtual void copyChildren(std::vector<PZBX_Data*>& out) const;
    virtual List& children() { return children_; }
    virtual const List& children() const { return children_; }

    // Filling by the scanner. setName answers the child list to fill; setFile stores the
    // bytes read and the file's size.
    virtual List& setName(std::string_view name);
    virtual void setFile(std::string_view name, std::vector<uint8_t> bytes, uint64_t fileSize);

    // A node of its own with the same name and bytes (shared, not copied) and clones of
    // the children; not expanded.
    std::unique_ptr<PZBX_Data> clone() const;

    // Name order of lessThan, for names alone: <0, 0, >0.
    static int compareNamesNoCase(const char* a, const char* b);

private:
    struct Content {
        MorphName name {};
        std::vector<uint8_t> data;
        uint64_t fileSize = 0;
    };
    static const std::shared_ptr<const Content>& noContent();

    std::shared_ptr<const Content> content_ = noContent();
    List children_;
    bool expanded_ = false;
};

// Whether both nodes exist and their names are equal without regard to ASCII case.
bool isSameMorphData(const PZBX_Data* a, const PZBX_Data* b);

// One visible row of the browser: a node and its depth (0 top level, 1 in a collection).
class PZBX_Select {
public:
    PZBX_Select(PZBX_Data* item, int32_t depth)
        : item_(item)
        , depth_(depth)
    {
    }
    PZBX_Data* item() const { return item_; }
    int32_t depth() const { return depth_; }

private:
    PZBX_Data* item_;
    int32_t depth_;
};

} // namespace qb::chstrip
