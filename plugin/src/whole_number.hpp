#pragma once

#include <climits>
#include <cmath>

// Conversions of table and host doubles to int without undefined behaviour: NaN gives 0 and
// values beyond the int range saturate.
inline int saturateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

// Toward zero, as the table's integer declarations want.
inline int truncateToInt(double value) { return saturateToInt(value); }

// To the nearest integer, halves away from zero.
inline int roundToInt(double value) { return saturateToInt(std::round(value)); }
