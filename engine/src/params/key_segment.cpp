/*
 * Finds which pair of keyframe times surrounds a time and how far through that pair the time is
 * after easing. It also splits a fractional frame time into a whole frame and a fraction, snapping
 * near-whole values.
 */
#include "ql3d/params/key_segment.hpp"

#include <algorithm>
#include <cmath>

#include "ql/easing.hpp"

namespace ql3d::params {

bool keySegment(const std::vector<double>& keyTimes, double t, int easing, KeySegment& out) {
    if (keyTimes.size() < 2) return false;
    // Needs keyTimes sorted ascending. Example: keys {0, 10, 20} and t = 15 give t0 10, t1 20 and
    // the eased value of 0.5.
    const auto next = std::upper_bound(keyTimes.begin(), keyTimes.end(), t);
    // false when t is before the first key or at or past the last key.
    if (next == keyTimes.end() || next == keyTimes.begin()) return false;
    const double t0 = *(next - 1);
    const double t1 = *next;
    if (!(t1 > t0)) return false;
    // Out-of-range easing indices are clamped to the 32 curves rather than rejected.
    const int curve = std::clamp(easing, 0, 31);
    out.t0 = t0;
    out.t1 = t1;
    out.eased = ql::applyEasing(static_cast<ql::Easing>(curve), (t - t0) / (t1 - t0));
    return true;
}

std::pair<double, double> splitFrameTime(double t) {
    double frame = std::floor(t);
    double frac = t - frame;
    if (frac < 1e-6) {
        frac = 0.0;
    } else if (frac > 0.999999) {
        frac = 0.0;
        frame += 1.0;
    }
    return {frame, frac};
}

}  // namespace ql3d::params
