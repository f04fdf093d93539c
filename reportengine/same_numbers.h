// Exact comparison of two lists of numbers for the round-trip checks of the
// fuzz targets: equal in value and sign (so 0 and -0 differ), and NaN
// standing for NaN.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

inline bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) ? !std::isnan(b[i]) : (a[i] != b[i] || std::signbit(a[i]) != std::signbit(b[i])))
            return false;
    }
    return true;
}
