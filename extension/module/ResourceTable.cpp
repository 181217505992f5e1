/*
 * Finds a resource by walking the generated table in order, so the first matching name wins; on
 * failure the outputs are left untouched.
 */
#include "module/ResourceTable.h"

#include "module/ResourceData.h"

namespace qb::extension {

namespace {

Kolvarden::char16 lower(Kolvarden::char16 c)
{
    return c >= u'A' && c <= u'Z' ? Kolvarden::char16(c - u'A' + u'a') : c;
}

// Folds only A to Z. Both names must end together, so a mere prefix does not match.
bool sameName(const Kolvarden::char16* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(Kolvarden::char16(static_cast<unsigned char>(*b))))
            return false;
    return *a == 0 && *b == 0;
}

} // namespace

bool findModuleResource(const Kolvarden::char16* name, const void** data, std::size_t* size)
{
    if (!name || !data || !size)
        return false;
    for (const ModuleResource& r : moduleResources())
        if (sameName(name, r.name)) {
            *data = r.bytes;
            *size = r.size;
            return true;
        }
    return false;
}

} // namespace qb::extension
