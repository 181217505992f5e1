#pragma once
// The generated table of the module's resources.

#include <cstddef>
#include <span>

namespace qb::extension {

struct ModuleResource {
    const char* name; // as stored; looked up without regard to case
    const unsigned char* bytes;
    std::size_t size;
};

std::span<const ModuleResource> moduleResources();

} // namespace qb::extension
