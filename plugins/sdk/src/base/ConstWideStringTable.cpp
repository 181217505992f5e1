#include "sdk/base/ConstWideStringTable.h"

#include <cstring>

namespace Kolvarden {

ConstWideStringTable* ConstWideStringTable::instance()
{
    // Destroyed with the module's statics; created once even when first used from two threads.
    static ConstWideStringTable table;
    return &table;
}

ConstWideStringTable::~ConstWideStringTable() = default;

const char16* ConstWideStringTable::getString(const char8* text)
{
    if (!text)
        text = "";
    std::lock_guard guard(mutex_);
    auto it = strings_.find(text);
    if (it != strings_.end())
        return it->second.get();
    size_t n = std::strlen(text);
    std::unique_ptr<char16[]> wide(new char16[n + 1]);
    // Latin-1 widening: each byte keeps its value.
    for (size_t i = 0; i < n; ++i)
        wide[i] = char16(static_cast<unsigned char>(text[i]));
    wide[n] = 0;
    return strings_.emplace(text, std::move(wide)).first->second.get();
}

char16 ConstWideStringTable::getChar(char8 c)
{
    std::lock_guard guard(mutex_);
    auto [it, inserted] = chars_.try_emplace(c, char16(static_cast<unsigned char>(c)));
    return it->second;
}

} // namespace Kolvarden
