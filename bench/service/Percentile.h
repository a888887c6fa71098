#pragma once
// The value below which the share `p` (0..1) of the samples lie: the nearest sample, 0 for none.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace px::bench {

inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(std::min<double>(double(v.size() - 1), p * double(v.size() - 1) + 0.5))];
}

} // namespace px::bench
