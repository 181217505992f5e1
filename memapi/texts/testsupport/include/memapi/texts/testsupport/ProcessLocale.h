// Test processes adopt the locale of their environment at start-up (setlocale(LC_ALL, "")),
// as the application's toolkit does, so number texts are checked under it.
#pragma once

namespace qb::test {

// True when the environment asked for a locale other than C/POSIX and the process runs
// under it (false when that locale is not installed).
bool environmentLocaleActive();
// True when the process locale writes ',' as the decimal point.
bool commaDecimalLocale();

} // namespace qb::test
