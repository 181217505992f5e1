// Dependency rules run by ParamMemoryModel::writeValue after a store.
#pragma once

#include "memapi/model/ParamMemoryModel.h"

namespace qb::mem {

struct RuleCall {
    std::uint16_t flags;
    std::uint16_t index;
    const ParamDescriptor& descriptor;
    std::int32_t oldValue;
    std::int32_t newValue;
    std::uint16_t channel;
    std::uint32_t extraMask; // 0x20 for a mirrored partner write
};

class ParamRules {
public:
    // Runs the rule(s) the descriptor's ruleSelector names; returns their ORed status.
    static int run(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);

    static int pairing(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
    static int faderLink(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
    static int morphPosition(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
    static int reverbType(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
    static int guitarType(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
    static int solo(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
    static int sampleRate(ParamMemoryModel& m, const RuleCall& call, WriteMarks& marks);
};

} // namespace qb::mem
