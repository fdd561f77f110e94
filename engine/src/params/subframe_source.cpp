#include "ql3d/params/source.hpp"

namespace ql3d::params {

double SubframeSource::number(const Spec& spec) {
    if (!(frac > 0.0)) return a->number(spec);
    if (spec.kind == Kind::Double && spec.animates) {
        const double va = a->number(spec);
        const double vb = b->number(spec);
        return va + (vb - va) * frac;
    }
    return frac < 0.5 ? a->number(spec) : b->number(spec);
}

Colour SubframeSource::colour(const Spec& spec) {
    Colour ca = a->colour(spec);
    if (!(frac > 0.0)) return ca;
    const Colour cb = b->colour(spec);
    const float f = static_cast<float>(frac);
    ca.r += (cb.r - ca.r) * f;
    ca.g += (cb.g - ca.g) * f;
    ca.b += (cb.b - ca.b) * f;
    ca.a += (cb.a - ca.a) * f;
    return ca;
}

}  // namespace ql3d::params
