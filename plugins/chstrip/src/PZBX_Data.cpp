/*
 * Holds one node of the morph data tree, either a folder with children or a file's bytes, and
 * defines how nodes are ordered and copied. Content is immutable once set and is shared between
 * clones, while each clone has child nodes of its own.
 */
#include "chstrip/PZBX_Data.h"

#include <cstring>
#include <string>

#include "text/Ascii.h"

namespace qb::chstrip {

int PZBX_Data::compareNamesNoCase(const char* a, const char* b)
{
    for (std::size_t i = 0;; ++i) {
        // Compared as unsigned, so bytes of 0x80 and above sort after ASCII letters.
        const auto ca = static_cast<unsigned char>(text::asciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(text::asciiLower(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            break;
        }
    }
    // Names differing only in case still get a fixed order: "Bass" comes before "bass".
    return std::strcmp(a, b);
}

bool PZBX_Data::lessThan(const PZBX_Data& other) const
{
    // Folders sort ahead of files, whatever their names.
    if (isCollection() != other.isCollection()) {
        return isCollection();
    }
    return compareNamesNoCase(getName(), other.getName()) < 0;
}

bool PZBX_Data::getId(uint8_t (&id)[4]) const
{
    // The identifier occupies bytes 16 to 19, so at least 20 bytes must be present.
    if (content_->data.size() < 20) {
        return false;
    }
    std::memcpy(id, content_->data.data() + 16, 4);
    return true;
}

void PZBX_Data::copyChildren(std::vector<PZBX_Data*>& out) const
{
    out.clear();
    for (const auto& child : children_) {
        out.push_back(child.get());
    }
}

PZBX_Data::List& PZBX_Data::setName(std::string_view name)
{
    content_ = std::make_shared<const Content>(Content { morphName(std::string(name).c_str()), {}, 0 });
    // Returned so that the scanner can fill the folder it has just named.
    return children_;
}

void PZBX_Data::setFile(std::string_view name, std::vector<uint8_t> bytes, uint64_t fileSize)
{
    content_ = std::make_shared<const Content>(
        Content { morphName(std::string(name).c_str()), std::move(bytes), fileSize });
}

std::unique_ptr<PZBX_Data> PZBX_Data::clone() const
{
    auto copy = std::make_unique<PZBX_Data>();
    // Only the pointer is copied, so the file bytes exist once however many clones there are.
    copy->content_ = content_;
    for (const auto& child : children_) {
        copy->children_.push_back(child->clone());
    }
    return copy;
}

const std::shared_ptr<const PZBX_Data::Content>& PZBX_Data::noContent()
{
    static const std::shared_ptr<const Content> none = std::make_shared<const Content>();
    return none;
}

bool isSameMorphData(const PZBX_Data* a, const PZBX_Data* b)
{
    return a && b && text::asciiEqualsNoCase(a->getName(), b->getName());
}

} // namespace qb::chstrip
