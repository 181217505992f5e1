#pragma once
// The descriptions of a module source's builds, made once with their class-id texts, and the
// build the module is set to (its description is the module's, describeModule). A module
// sets its build while it loads; a test or tool may switch it between instances, but only
// while no component and no framework factory of another build is alive. [any-thread]

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

#include "framework/vst3/ClassIdText.h"
#include "framework/vst3/ModuleDescription.h"

namespace qb::framework::vst3 {

template <std::size_t N> class DescribedBuilds {
public:
    // describe(i, description, processorId, controllerId) fills build i: its description
    // (its class-id fields are replaced) and the texts of its two ids (textOf).
    // The build first selected is first.
    template <class Describe> DescribedBuilds(std::size_t first, Describe describe)
    {
        for (std::size_t i = 0; i < N; ++i) {
            Entry& e = entries_[i];
            describe(i, e.description, e.ids[0], e.ids[1]);
            e.description.componentClassId = e.ids[0].c_str();
            e.description.controllerClassId = e.ids[1].c_str();
        }
        select(first);
    }
    DescribedBuilds(const DescribedBuilds&) = delete;
    DescribedBuilds& operator=(const DescribedBuilds&) = delete;

    // Out-of-range indices select build 0.
    void select(std::size_t i)
    {
        selected_.store(i < N ? i : 0);
        describeModule(entries_[selected_.load()].description);
    }
    std::size_t selected() const { return selected_.load(); }
    const std::string& classIdText(std::size_t i, bool controller) const
    {
        return entries_[i < N ? i : 0].ids[controller ? 1 : 0];
    }

    // A build's id as its text, from any record with the four registry words.
    template <class Id> static std::string textOf(const Id& id)
    {
        return vst3::classIdText(id.w1, id.w2, id.w3, id.w4);
    }

private:
    struct Entry {
        std::string ids[2];
        ModuleDescription description {};
    };
    std::array<Entry, N> entries_ {};
    std::atomic<std::size_t> selected_ { 0 };
};

} // namespace qb::framework::vst3
