#pragma once
// What sets the four amp models apart for the plug-in core: the index of their BYPASS
// parameter and the tail their sound rings on for.

#include <cstdint>

namespace qb::ampsim {

enum class AmpModel { kClean, kCrunch, kLead, kDrive, kCount };

struct AmpModelConstants {
    int32_t bypassIndex;
    double tailSeconds; // tail samples = trunc(rate * tailSeconds)
};

inline constexpr AmpModelConstants kAmpModels[int(AmpModel::kCount)] = {
    { 11, 0.33251699805259705 }, // CLEAN
    { 7, 0.7127437591552734 }, // CRUNCH
    { 8, 0.3375963866710663 }, // LEAD
    { 8, 0.5400000214576721 }, // DRIVE
};

constexpr const AmpModelConstants& ampModel(AmpModel model)
{
    return kAmpModels[int(model)];
}

} // namespace qb::ampsim
