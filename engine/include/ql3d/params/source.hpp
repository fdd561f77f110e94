#pragma once

#include "ql3d/colour.hpp"
#include "ql3d/params/param_row.hpp"

namespace ql3d::params {

// Where parameter values come from at one point in time: the host's parameters in the plug-in,
// or a blend of two whole frames for a sub-frame.
class Source {
  public:
    virtual ~Source() = default;
    // Double, Int, Bool (0 or 1) or Choice (option index) value.
    virtual double number(const Spec& row) = 0;
    virtual Colour colour(const Spec& row) = 0;
};

// Values at a time between two whole frames: animated Doubles and colours blend linearly,
// everything else switches from a to b at the half-way point. Owns neither source.
class SubframeSource : public Source {
  public:
    SubframeSource(Source* a, Source* b, double frac) : a(a), b(b), frac(frac) {}

    double number(const Spec& row) override;
    Colour colour(const Spec& row) override;

    Source* a;
    Source* b;
    double frac;
};

}  // namespace ql3d::params
