// The constant parameter lists that select what a scene or morphing blob holds, and the
// sizes of the blob bodies they produce.
#pragma once

#include <cstdint>
#include <span>

namespace qb::mem {

// One list item: a repetition marker (the items after it have `value` instances) or a
// parameter address.
struct SceneListEntry {
    bool marker;
    std::uint16_t value;
};

enum class SceneList : std::uint8_t {
    Full, // the whole scene ("CurrentScene" of getCurrentScene)
    Reduced, // the partial scene
    Morphing, // morph sets and morph slots ("MorphingTable")
    Count
};

std::span<const SceneListEntry> sceneList(SceneList list);

// True when an item of the full scene list names the address (or has it as its alternate).
bool isInFullSceneList(std::uint16_t address);

// True for the items that a scene without master level and balance leaves out.
bool isOmittedWithoutMaster(std::uint16_t address);

struct SceneBodySizes {
    std::uint32_t format = 0; // bytes of the F_ body
    std::uint32_t data = 0; // bytes of the D_ body
    std::uint32_t blob() const { return 64 + format + data; } // two 32-byte headers
};

// Body sizes of a list as the writer lays it out: markers 4 bytes, items 4 (+2 for an array),
// values only for instances that exist. `omitMaster` drops the master level and balance items.
SceneBodySizes sceneBodySizes(std::span<const SceneListEntry> list, bool omitMaster = false);

} // namespace qb::mem
