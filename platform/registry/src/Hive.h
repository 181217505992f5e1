// The in-memory tree of one hive and its file format.
//
// File format (UTF-8 text, one record per line, '\n' line ends):
//   qb318-registry 1
//   key "CLSID" "{7EB39A47-B511-479A-8B0C-A92FD5FA2C23}"
//   value "" sz "MemAPI"
//   value "Count" dword 42
//   end
// A key line lists the path components from the hive root (none for the root itself)
// and is followed by that key's values; parents may be implied. "end" marks a complete
// file, so a truncated one is detected. Quoted texts escape '"', '\' and control
// characters as \" \\ \n \r \t \uXXXX; unpaired surrogates are kept as \uXXXX.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qb::registry {

inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxDepth = 512;
inline constexpr size_t kMaxFileSize = 64u << 20;

struct Value {
    std::u16string name; // as created; "" is the default value
    uint32_t type = 0; // REG_SZ or REG_DWORD
    std::u16string text;
    uint32_t number = 0;
};

struct Key {
    std::u16string name; // as created
    // Both maps are keyed by the ASCII-lower-cased name.
    std::map<std::u16string, std::unique_ptr<Key>> children;
    std::map<std::u16string, Value> values;

    Key* child(std::u16string_view name) const;
    // The existing child, or a new empty one.
    Key& childOrNew(std::u16string_view name, bool* created = nullptr);
    const Value* value(std::u16string_view name) const;
};

std::u16string foldName(std::u16string_view name);

struct ParseResult {
    bool ok = false;
    size_t line = 0; // 1-based line of the error
    std::string message;
};

// Fills root (which should be empty) from text. On failure root holds a partial tree
// that the caller must discard.
ParseResult parseHive(std::string_view text, Key& root);
std::string serializeHive(const Key& root);

} // namespace qb::registry
