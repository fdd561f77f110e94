/*
 * Writes an action's results into the host's out-argument property set and sets changed_ once a
 * value has been written. The region-of-interest and frames-needed setters build a per-clip
 * property key from a prefix and the clip's name.
 */
#include "ofx/arguments.hpp"

#include "ofx/clip.hpp"
#include "ofx/image_effect_suite.h"

namespace OFX {

void ClipPreferencesSetter::setOutputPremultiplication(PreMultiplicationEnum premultiplication) {
    // Any value other than premultiplied or unpremultiplied is written as opaque.
    const char* value = premultiplication == eImagePreMultiplied     ? kOfxImagePreMultiplied
                        : premultiplication == eImageUnPreMultiplied ? kOfxImageUnPreMultiplied
                                                                     : kOfxImageOpaque;
    out_.setString(kOfxImageEffectPropPreMultiplication, value);
    changed_ = true;
}

void RegionOfInterestSetter::setRegionOfInterest(const Clip& clip, const OfxRectD& region) {
    // For a clip named "Source" this gives "OfxImageClipPropRoI_Source".
    const std::string name = kOfxImageClipPropRoIPrefix + clip.name();
    const double values[4] = {region.x1, region.y1, region.x2, region.y2};
    // Writes the rectangle as indexes 0 to 3 of one property, in the order x1, y1, x2, y2.
    for (int i = 0; i < 4; ++i) out_.setDouble(name.c_str(), values[i], i);
    changed_ = true;
}

void FramesNeededSetter::setFramesNeeded(const Clip& clip, const OfxRangeD& range) {
    const std::string name = kOfxImageClipPropFrameRangePrefix + clip.name();
    // Writes min at index 0 and max at index 1 of the same per-clip key.
    out_.setDouble(name.c_str(), range.min, 0);
    out_.setDouble(name.c_str(), range.max, 1);
    changed_ = true;
}

}  // namespace OFX
