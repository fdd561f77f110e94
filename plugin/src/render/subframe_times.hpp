#pragma once

#include <cstdint>
#include <vector>

// The times of m sub-frames spread evenly and symmetrically over s frames around t; t alone
// when m is 1 or less.
inline std::vector<double> subframeTimes(double t, double s, std::int32_t m) {
    if (m <= 1) return {t};
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i) times.push_back(t + s * ((i + 0.5) / m - 0.5));
    return times;
}
