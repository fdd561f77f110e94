/*
 * Implements the host-side objects behind OpenFX handles: parameter values with key-frame
 * interpolation, lookup of parameters and clips by name, and images laid out with guard bytes. A
 * HostImage is built from an ImageLayout. The constructor sizes one storage row per image row as
 * guard, pixels, padding and guard, fills every byte with a fixed pattern, and publishes the data
 * pointer, bounds and row bytes through props for the plug-in. Reads go through memoryRow, which
 * maps an image y to a storage row and flips the order when row bytes are negative.
 * guardsAndPaddingIntact then checks that the plug-in wrote only inside the pixels.
 */
#include "host_objects.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ofxhost {

// These are the types that setDefault and setKeys accept numbers for; any other type, such as a
// string parameter, is rejected there.
bool ParamObject::numeric() const {
    return type == kOfxParamTypeDouble || type == kOfxParamTypeInteger ||
           type == kOfxParamTypeBoolean || type == kOfxParamTypeChoice ||
           type == kOfxParamTypeRGBA;
}

std::vector<double> ParamObject::valueAt(double time) const {
    // With no key frames the plain value holds at every time.
    if (keys.empty()) return value;
    // upper_bound finds the first key strictly after time, so a key exactly at time becomes
    // before.
    auto after = keys.upper_bound(time);
    // A time before the first key takes the first key's value.
    if (after == keys.begin()) return after->second;
    auto before = std::prev(after);
    // Past the last key, or exactly on a key, no interpolation is needed.
    if (after == keys.end() || before->first == time) return before->second;
    if (type == kOfxParamTypeBoolean || type == kOfxParamTypeChoice) return before->second;
    // Fraction between the two keys: keys at 0 and 10 with time 2.5 give f = 0.25, so values 0 and
    // 8 yield 2.
    const double f = (time - before->first) / (after->first - before->first);
    std::vector<double> result(before->second.size());
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = before->second[i] + (after->second[i] - before->second[i]) * f;
    // Integers interpolate as doubles and then round half away from zero: values 0 and 5 at f =
    // 0.5 give 2.5, which rounds to 3.
    if (type == kOfxParamTypeInteger)
        for (double& v : result) v = std::round(v);
    return result;
}

void ParamObject::updateAnimating() {
    // Call this after keys changes, so the property the plug-in reads says whether any key exists.
    props.ints(kOfxParamPropIsAnimating, {keys.empty() ? 0 : 1});
}

// Linear search; the first parameter with the name wins, and nullptr means there is none.
ParamObject* ParamSetObject::named(const std::string& name) const {
    for (const auto& p : params)
        if (p->name == name) return p.get();
    return nullptr;
}

// Linear search; the first clip with the name wins, and nullptr means there is none.
ClipObject* EffectObject::clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

namespace {

// An unknown depth gives 0 bytes, which makes pixelBytes_ 0.
std::size_t componentBytes(const std::string& depth) {
    if (depth == kOfxBitDepthByte) return 1;
    if (depth == kOfxBitDepthShort) return 2;
    if (depth == kOfxBitDepthFloat) return 4;
    return 0;
}

// Only RGBA and alpha-only have a count; any other component string gives 0.
std::size_t componentCount(const std::string& components) {
    if (components == kOfxImageComponentRGBA) return 4;
    if (components == kOfxImageComponentAlpha) return 1;
    return 0;
}

}  // namespace

HostImage::HostImage(const ImageLayout& layout) : layout_(layout) {
    pixelBytes_ = componentBytes(layout.depth) * componentCount(layout.components);
    const int width = layout.bounds.x2 - layout.bounds.x1;
    const int height = layout.bounds.y2 - layout.bounds.y1;
    // A negative width or height counts as 0, which leaves the storage empty.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
    // Float RGBA 8 wide with no padding gives 16 + 8 * 16 + 0 + 16 = 160 bytes per row.
    stride_ = kGuard + w * pixelBytes_ + layout.padding + kGuard;
    // Every byte starts as the untouched pattern; the loop then overwrites each row's guards and
    // padding.
    storage_.assign(stride_ * h, kUntouchedByte);
    for (std::size_t r = 0; r < h; ++r) {
        unsigned char* row = storage_.data() + r * stride_;
        std::memset(row, kGuardByte, kGuard);
        std::memset(row + kGuard + w * pixelBytes_, kPaddingByte, layout.padding);
        std::memset(row + stride_ - kGuard, kGuardByte, kGuard);
    }
    // The pointer is the first pixel of row y1. With negative row bytes that row is stored last,
    // and the plug-in steps backwards from it.
    void* data = h > 0 ? storage_.data() + memoryRow(layout.bounds.y1) * stride_ + kGuard : nullptr;
    const int rowBytes = static_cast<int>(stride_);
    props.pointer(kOfxImagePropData, data);
    props.ints(kOfxImagePropBounds, {layout.bounds.x1, layout.bounds.y1, layout.bounds.x2,
                                     layout.bounds.y2});
    props.ints(kOfxImagePropRegionOfDefinition, {layout.bounds.x1, layout.bounds.y1,
                                                 layout.bounds.x2, layout.bounds.y2});
    // Row bytes include the guards and padding, so the plug-in must step by this value, not by
    // width times pixel size.
    props.ints(kOfxImagePropRowBytes, {layout.negativeRowBytes ? -rowBytes : rowBytes});
    props.strings(kOfxImageEffectPropPixelDepth, {layout.depth});
    props.strings(kOfxImageEffectPropComponents, {layout.components});
    props.strings(kOfxImageEffectPropPreMultiplication, {kOfxImagePreMultiplied});
    props.doubles(kOfxImagePropPixelAspectRatio, {1.0});
    props.doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    props.strings(kOfxImagePropField, {kOfxImageFieldNone});
    props.strings(kOfxImagePropUniqueIdentifier, {"image"});
    props.strings(kOfxPropType, {kOfxTypeImage});
}

std::size_t HostImage::memoryRow(int y) const {
    // r is the offset from the bottom row; y must lie within the bounds.
    const auto r = static_cast<std::size_t>(y - layout_.bounds.y1);
    const auto h = static_cast<std::size_t>(layout_.bounds.y2 - layout_.bounds.y1);
    return layout_.negativeRowBytes ? h - 1 - r : r;
}

const unsigned char* HostImage::pixel(int x, int y) const {
    return storage_.data() + memoryRow(y) * stride_ + kGuard +
           static_cast<std::size_t>(x - layout_.bounds.x1) * pixelBytes_;
}

double HostImage::component(int x, int y, int c) const {
    const unsigned char* p = pixel(x, y);
    if (layout_.depth == kOfxBitDepthByte) return p[c];
    if (layout_.depth == kOfxBitDepthShort) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    }
    float v;
    std::memcpy(&v, p + 4 * c, 4);
    return v;
}

unsigned char* HostImage::pixel(int x, int y) {
    return const_cast<unsigned char*>(static_cast<const HostImage*>(this)->pixel(x, y));
}

bool HostImage::guardsAndPaddingIntact() const {
    // Pixel bytes per row, recovered from the stride.
    const std::size_t payload = stride_ - 2 * kGuard - layout_.padding;
    // Checks each storage row's two guards and its padding against their patterns.
    for (std::size_t offset = 0; offset < storage_.size(); offset += stride_) {
        const unsigned char* row = storage_.data() + offset;
        for (std::size_t i = 0; i < kGuard; ++i)
            if (row[i] != kGuardByte || row[stride_ - kGuard + i] != kGuardByte) return false;
        for (std::size_t i = 0; i < layout_.padding; ++i)
            if (row[kGuard + payload + i] != kPaddingByte) return false;
    }
    return true;
}

}  // namespace ofxhost
