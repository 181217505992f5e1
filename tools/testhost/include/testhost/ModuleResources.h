#pragma once
// The modules whose resources the host's translation and skin services may read: a module
// handle that a module passes is trusted only when the host loaded that module itself.
// [main-thread]

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/Types.h"

namespace qb::testhost {

class ModuleResources {
public:
    // A loaded module (its dlopen handle) and the name the log shows for it.
    void addModule(void* handle, std::string name);
    void removeModule(void* handle);

    // The module's name, or nullopt when the host did not load it.
    std::optional<std::string> moduleName(void* handle) const;
    // The bytes of the resource, or nullopt when the module is unknown, has no resource
    // finder or no such resource.
    std::optional<std::string> find(void* handle, const Kolvarden::char16* name) const;

private:
    struct Module {
        void* handle;
        std::string name;
    };
    std::vector<Module> modules_;
};

// A UTF-16 text of a module, for the log; "null" when there is none.
std::string logText(const Kolvarden::char16* text);

} // namespace qb::testhost
