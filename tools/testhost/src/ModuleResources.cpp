/*
 * Keeps module handles with their names and reads named resources through a finder function looked
 * up in the module. A handle must be added before find can use it and removed before its module is
 * closed.
 */
#include "testhost/ModuleResources.h"

#include <dlfcn.h>

#include <algorithm>

#include "extension/ModuleResources.h"
#include "text/Utf.h"

namespace qb::testhost {

using namespace Kolvarden;

void ModuleResources::addModule(void* handle, std::string name)
{
    // Adding a handle again replaces its entry, so a handle has at most one name.
    removeModule(handle);
    modules_.push_back({ handle, std::move(name) });
}

void ModuleResources::removeModule(void* handle)
{
    std::erase_if(modules_, [handle](const Module& m) { return m.handle == handle; });
}

std::optional<std::string> ModuleResources::moduleName(void* handle) const
{
    // A null handle never matches, even if one was added; dlsym could take it for the default
    // search scope.
    auto it = std::find_if(
        modules_.begin(), modules_.end(), [handle](const Module& m) { return handle && m.handle == handle; });
    if (it == modules_.end())
        return std::nullopt;
    return it->name;
}

std::optional<std::string> ModuleResources::find(void* handle, const char16* name) const
{
    // Only handles of modules loaded here reach dlsym: anything else would be undefined.
    if (!name || !moduleName(handle))
        return std::nullopt;
    auto finder = reinterpret_cast<ModuleResourceFinder>(dlsym(handle, kModuleResourceFinder));
    const void* data = nullptr;
    size_t size = 0;
    // Null data with size 0 passes as an empty resource, not a missing one.
    if (!finder || !finder(name, &data, &size) || (!data && size > 0))
        return std::nullopt;
    return std::string(static_cast<const char*>(data), size);
}

std::string logText(const char16* text)
{
    if (!text)
        return "null";
    return "\"" + text::utf16ToUtf8(std::u16string_view(text)) + "\"";
}

} // namespace qb::testhost
