// Latency samples as benchmark counters: the median and the 99th percentile.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qb::bench {

// The sample at quantile q (0..1) of a sorted, non-empty set.
inline double quantile(const std::vector<double>& sorted, double q)
{
    return sorted[std::size_t(q * double(sorted.size() - 1))];
}

// Sets "<name>_p50_<unit>" and "<name>_p99_<unit>" ("p50_<unit>" without a name); nothing for
// no samples.
inline void reportPercentiles(benchmark::State& state, std::vector<double> samples, const std::string& unit,
    const std::string& name = {})
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const std::string prefix = name.empty() ? std::string() : name + "_";
    state.counters[prefix + "p50_" + unit] = quantile(samples, 0.50);
    state.counters[prefix + "p99_" + unit] = quantile(samples, 0.99);
}

} // namespace qb::bench
