// Texts across the COM boundary: the server's UTF-16 texts to QString and back.
#pragma once

#include <QString>

namespace qb::app::NS_QBUtilities {

// The UTF-16 text up to its terminating zero; an empty string for null.
QString wideToQString(const char16_t* text);
// A zero-terminated UTF-16 copy in task memory, which the caller frees with CoTaskMemFree;
// null when out of memory.
char16_t* qStringToCoTaskMem(const QString& text);

} // namespace qb::app::NS_QBUtilities
