// Helpers for zero-terminated UTF-16 texts as they cross module interfaces.
#pragma once

#include <cstddef>

namespace qb::text {

// Code units before the terminator; 0 for null.
size_t u16Length(const char16_t* text);
// Copies src (null = empty) into dst of capacity units, always terminating when capacity
// > 0 and never splitting a surrogate pair. Returns the units copied (without terminator);
// the copy was cut when that is less than u16Length(src).
size_t u16Copy(char16_t* dst, size_t capacity, const char16_t* src);
// Orders by code unit (<0, 0, >0); null sorts as the empty text.
int u16Compare(const char16_t* a, const char16_t* b);
// As u16Compare after ASCII-only lower-casing.
int u16CompareNoCase(const char16_t* a, const char16_t* b);

} // namespace qb::text
