#pragma once
// A class id given as the four 32-bit words of its registry form {w1-w2hi-w2lo-w3hi w3lo-w4},
// as the text a module's description answers (getPluginComponentClassIdText): 32 upper-case
// hex digits in groups of 8-4-4-4-12. [any-thread]

#include <cstdint>
#include <cstdio>
#include <string>

namespace qb::framework::vst3 {

inline std::string classIdText(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", unsigned(w1), unsigned(w2 >> 16),
        unsigned(w2 & 0xFFFF), unsigned(w3 >> 16), unsigned(w3 & 0xFFFF), unsigned(w4));
    return text;
}

} // namespace qb::framework::vst3
