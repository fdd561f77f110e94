/*
 * Mixes parameter values of two sources, a and b, at the fraction frac. Animating double rows are
 * interpolated linearly, all other number rows switch from a to b at 0.5, and colours blend each
 * channel.
 */
#include "ql3d/params/source.hpp"

namespace ql3d::params {

double SubframeSource::number(const Spec& row) {
    // A frac of zero, a negative frac or NaN returns a's value, and b is not read.
    if (!(frac > 0.0)) return a->number(row);
    if (row.kind == Kind::Double && row.animates) {
        const double va = a->number(row);
        const double vb = b->number(row);
        return va + (vb - va) * frac;
    }
    // Example: frac 0.4 returns a's value and 0.5 returns b's.
    return frac < 0.5 ? a->number(row) : b->number(row);
}

Colour SubframeSource::colour(const Spec& row) {
    Colour ca = a->colour(row);
    // Colours blend for every row, whatever its animates flag says.
    if (!(frac > 0.0)) return ca;
    const Colour cb = b->colour(row);
    const float f = static_cast<float>(frac);
    ca.r += (cb.r - ca.r) * f;
    ca.g += (cb.g - ca.g) * f;
    ca.b += (cb.b - ca.b) * f;
    ca.a += (cb.a - ca.a) * f;
    return ca;
}

}  // namespace ql3d::params
