#pragma once

#include <utility>
#include <vector>

namespace ql3d::params {

// One eased stretch between two key frames.
struct KeySegment {
    double t0 = 0.0;     // key at or before the query time
    double t1 = 0.0;     // next key
    double eased = 0.0;  // eased fraction of the way from t0 to t1
};

// Finds the key stretch around t in ascending key times and eases the fraction through it.
// False before the first key, at or after the last, or with fewer than two keys.
bool keySegment(const std::vector<double>& keyTimes, double t, int easing, KeySegment& out);

// Whole frame and fraction of a time; fractions within 1e-6 of a whole frame snap to it.
std::pair<double, double> splitFrameTime(double t);

}  // namespace ql3d::params
