// Small helpers shared by the model tests.
#pragma once

#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

// One (address, channel, element) place and a value.
struct Val {
    std::uint16_t address;
    std::uint16_t channel;
    std::int32_t value;
    std::uint16_t index = 0;
};

// One (address, channel) instance.
struct At {
    std::uint16_t address;
    std::uint16_t channel;
};

inline std::int32_t valueOf(
    const ParamMemoryImage& image, std::uint16_t address, std::uint16_t channel, std::uint16_t index = 0)
{
    std::int32_t v = 0;
    const int status = image.model().getValue(address, channel, index, v);
    EXPECT_GE(status, 0) << paramDescriptor(address)->name << " channel " << channel << " index " << index;
    return v;
}

inline bool isMarked(const ParamMemoryImage& image, std::uint16_t address, std::uint16_t channel)
{
    return (image.model().flagWord(address, channel) & kNotifyPending) != 0;
}

// An interface-style write: clamp plus the caller's flags, notify mode.
inline int write(ParamMemoryImage& image, const Val& v, std::uint16_t flags = 0)
{
    std::int32_t value = v.value;
    return image.model().writeValue(static_cast<std::uint16_t>(WriteClamp | flags), WriteModeInterface,
        v.index, value, *paramDescriptor(v.address), v.channel);
}

// Sets one byte-sized parameter without running any rule (for states the rules never produce).
inline void poke(ParamMemoryImage& image, std::uint16_t address, std::uint16_t channel, std::uint8_t value)
{
    const ParamDescriptor& d = *paramDescriptor(address);
    int status = 0;
    std::uint8_t* place = image.model().locate(d, channel, 0, status);
    ASSERT_NE(place, nullptr);
    *place = value;
}

inline std::string testDataPath(const char* name)
{
    const char* dir = std::getenv("QB318_MEMMODEL_TESTDATA");
    return std::string(dir ? dir : "testdata") + "/" + name;
}

// Row names for TEST_P: the `name` member of the row.
struct RowName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return info.param.name;
    }
};

} // namespace qb::test
