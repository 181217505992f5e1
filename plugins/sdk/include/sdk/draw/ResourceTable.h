#pragma once
// The images a module carries: PNG files compiled into the module as byte tables by the
// resource generator (tools/resgen), each under a type ("PNG", "DATA") and a name. Names are
// found without regard to ASCII case. A table stands for the module itself where a module
// handle would be passed. Tables are constant data; lookups are [any-thread].

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qb::draw {

struct ResourceEntry {
    const char* type; // upper case, e.g. "PNG"
    const char* name; // as stored: upper case with its extension, e.g. "TQBL_BAK.PNG"
    const uint8_t* data;
    size_t size;
};

class ResourceTable {
public:
    constexpr ResourceTable(const ResourceEntry* entries, size_t count)
        : entries_(entries)
        , count_(count)
    {
    }
    // The entry of that type and name (case ignored), or null.
    const ResourceEntry* find(std::string_view type, std::string_view name) const;
    std::span<const ResourceEntry> entries() const { return { entries_, count_ }; }

private:
    const ResourceEntry* entries_;
    size_t count_;
};

// The table of the module this code is linked into (set by the module's generated resource
// source when the module loads); an empty table when the module has none.
const ResourceTable& moduleResources();
// Called by the generated source; the last call wins.
void setModuleResources(const ResourceTable* table);

} // namespace qb::draw
