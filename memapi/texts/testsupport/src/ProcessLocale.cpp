/*
 * Switches the process to its environment's locale during static initialisation, then reports
 * which locale is in force.
 */
#include "memapi/texts/testsupport/ProcessLocale.h"

#include <clocale>
#include <cstring>

namespace qb::test {
namespace {

// Null when that locale is not installed; the process locale then stays unchanged.
const char* const g_adopted = std::setlocale(LC_ALL, "");

} // namespace

bool environmentLocaleActive()
{
    const char* now = std::setlocale(LC_ALL, nullptr);
    return g_adopted && now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0;
}

bool commaDecimalLocale()
{
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && std::strcmp(conv->decimal_point, ",") == 0;
}

} // namespace qb::test
