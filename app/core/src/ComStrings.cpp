/*
 * Copies text between Qt strings and null-terminated UTF-16 buffers from the COM task allocator.
 */
#include "app/core/ComStrings.h"

#include "com/com.h"

#include <cstring>

namespace qb::app::NS_QBUtilities {

QString wideToQString(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

char16_t* qStringToCoTaskMem(const QString& text)
{
    const size_t units = size_t(text.size());
    // One unit more than the text holds the terminator, so empty text still gets a buffer.
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((units + 1) * sizeof(char16_t)));
    if (!copy)
        return nullptr;
    if (units)
        std::memcpy(copy, text.utf16(), units * sizeof(char16_t));
    copy[units] = 0;
    return copy;
}

} // namespace qb::app::NS_QBUtilities
