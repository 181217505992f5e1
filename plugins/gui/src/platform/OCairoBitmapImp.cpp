#include "gui/platform/OCairoBitmapImp.h"

#include <cstring>

OCairoBitmapImp::OCairoBitmapImp(const qb::draw::ResourceTable* module, const char* name)
{
    const char* n = name ? name : "";
    name_.assign(n, strnlen(n, 255));
    const qb::draw::ResourceTable& table = module ? *module : qb::draw::moduleResources();
    // Looked up by the whole name: a name cut to 255 bytes must not find another resource.
    if (const qb::draw::ResourceEntry* entry = table.find("PNG", n))
        image_ = qb::draw::Image::decodePng({ entry->data, entry->size });
}
