#pragma once
// 16-bit copies of narrow literals, kept for the life of the module and keyed by the
// literal's address. Bytes are widened without sign (0xE9 becomes U+00E9). [any-thread]

#include <map>
#include <memory>
#include <mutex>

#include "sdk/base/Types.h"

namespace Kolvarden {

class ConstWideStringTable {
public:
    static ConstWideStringTable* instance();
    // The same address always gives the same pointer; valid until module unload.
    const char16* getString(const char8* text);
    char16 getChar(char8 c);
    ~ConstWideStringTable();

private:
    ConstWideStringTable() = default;
    std::mutex mutex_;
    std::map<const char8*, std::unique_ptr<char16[]>> strings_;
    std::map<char8, char16> chars_;
};

} // namespace Kolvarden
