#pragma once
// The probe modules the test build makes, by name.

#include <string>

namespace qb::test {

inline std::string probeBundle(const std::string& name)
{
    return std::string(QB_TEST_VST3_DIR) + "/" + name + ".vst3";
}

} // namespace qb::test
