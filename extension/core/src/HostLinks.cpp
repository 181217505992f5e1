#include "HostLinks.h"

#include <dlfcn.h>

namespace qb::extension {

bool sameText(const Kolvarden::char16* a, const Kolvarden::char16* b)
{
    if (!a || !b)
        return false;
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

void* ownModuleHandle()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info) || !info.dli_fname)
        return nullptr;
    void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    // The count NOLOAD added goes again; the handle stays valid while the module is loaded.
    if (self)
        dlclose(self);
    return self;
}

} // namespace qb::extension
