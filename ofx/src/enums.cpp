/*
 * Converts between the host's string names and this layer's enums for contexts, bit depths and
 * pixel components, using one small table per enum searched in order. The first entry of each
 * table is the fallback in both directions: a value not in the table gets the first name, and a
 * null or unknown name gets the first value. componentFromName adds one exception, turning an
 * unknown component name into the custom layout.
 */
#include "ofx/enums.hpp"

#include <cstring>

#include "ofx/image_effect_suite.h"

namespace OFX {

namespace {

template <class Enum, std::size_t N>
struct Names {
    struct Entry {
        Enum value;
        const char* name;
    };
    Entry entries[N];

    // A value missing from the table gets the first entry's name, so an unlisted bit depth gets
    // kOfxBitDepthNone's string.
    const char* nameOf(Enum value) const {
        for (const Entry& e : entries)
            if (e.value == value) return e.name;
        return entries[0].name;
    }
    // Names are compared exactly and case-sensitively. A null pointer is never compared and goes
    // straight to the fallback.
    Enum valueOf(const char* name) const {
        if (name != nullptr)
            for (const Entry& e : entries)
                if (std::strcmp(e.name, name) == 0) return e.value;
        return entries[0].value;
    }
};

// eContextNone comes first so that it serves as the fallback for any unknown context name.
constexpr Names<ContextEnum, 7> kContexts{{
    {eContextNone, ""},
    {eContextGenerator, kOfxImageEffectContextGenerator},
    {eContextFilter, kOfxImageEffectContextFilter},
    {eContextTransition, kOfxImageEffectContextTransition},
    {eContextPaint, kOfxImageEffectContextPaint},
    {eContextGeneral, kOfxImageEffectContextGeneral},
    {eContextRetimer, kOfxImageEffectContextRetimer},
}};

constexpr Names<BitDepthEnum, 5> kDepths{{
    {eBitDepthNone, kOfxBitDepthNone},
    {eBitDepthUByte, kOfxBitDepthByte},
    {eBitDepthUShort, kOfxBitDepthShort},
    {eBitDepthHalf, kOfxBitDepthHalf},
    {eBitDepthFloat, kOfxBitDepthFloat},
}};

constexpr Names<PixelComponentEnum, 4> kComponents{{
    {ePixelComponentNone, kOfxImageComponentNone},
    {ePixelComponentRGBA, kOfxImageComponentRGBA},
    {ePixelComponentRGB, kOfxImageComponentRGB},
    {ePixelComponentAlpha, kOfxImageComponentAlpha},
}};

}  // namespace

const char* contextName(ContextEnum context) { return kContexts.nameOf(context); }
ContextEnum contextFromName(const char* name) { return kContexts.valueOf(name); }
const char* bitDepthName(BitDepthEnum depth) { return kDepths.nameOf(depth); }
BitDepthEnum bitDepthFromName(const char* name) { return kDepths.valueOf(name); }
const char* componentName(PixelComponentEnum components) { return kComponents.nameOf(components); }

// Examples: "OfxImageComponentRGB" gives RGB, kOfxImageComponentNone gives None, a null name gives
// None, and any other name gives Custom.
PixelComponentEnum componentFromName(const char* name) {
    const PixelComponentEnum known = kComponents.valueOf(name);
    // A layout the host names but this layer does not know is "custom", not "none".
    if (known == ePixelComponentNone && name != nullptr &&
        std::strcmp(name, kOfxImageComponentNone) != 0)
        return ePixelComponentCustom;
    return known;
}

}  // namespace OFX
