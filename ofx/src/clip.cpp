/*
 * Implements clip descriptors, instance clips and the images fetched from them. A ClipDescriptor
 * appends supported layouts and sets optionality in its property set. A Clip asks the host for
 * depth, components, rate and connection on every call and fetches images by time. An Image copies
 * the image properties once when it is built, computes pixel addresses from them, and hands the
 * image back to the host when it is destroyed or its construction fails.
 */
#include "ofx/clip.hpp"

#include <cstdint>
#include <utility>

#include "suites.hpp"

namespace OFX {

using detail::effectSuite;

ClipDescriptor::ClipDescriptor(std::string name, OfxPropertySetHandle props)
    : name_(std::move(name)), props_(props) {}

void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
    // The current dimension is the next free index, so if RGBA and Alpha are already listed, the
    // count is 2 and the new component goes in at index 2.
    const int next = props_.getDimension(kOfxImageEffectPropSupportedComponents);
    props_.setString(kOfxImageEffectPropSupportedComponents, componentName(components), next);
}

void ClipDescriptor::setOptional(bool optional) {
    props_.setInt(kOfxImageClipPropOptional, optional ? 1 : 0);
}

Image::Image(OfxPropertySetHandle props) : props_(props) {
    try {
        // These values are read only here, so later changes on the host side are not seen by this
        // Image.
        data_ = static_cast<unsigned char*>(props_.getPointer(kOfxImagePropData));
        bounds_ = {props_.getInt(kOfxImagePropBounds, 0), props_.getInt(kOfxImagePropBounds, 1),
                   props_.getInt(kOfxImagePropBounds, 2), props_.getInt(kOfxImagePropBounds, 3)};
        rowBytes_ = props_.getInt(kOfxImagePropRowBytes);
        depth_ = bitDepthFromName(props_.getString(kOfxImageEffectPropPixelDepth).c_str());
        components_ = componentFromName(props_.getString(kOfxImageEffectPropComponents).c_str());
        pixelAspectRatio_ = props_.getDouble(kOfxImagePropPixelAspectRatio);
    } catch (...) {
        // The destructor does not run for a half-made object, and the image must go back.
        release();
        // release is noexcept, so the exception being rethrown is still the original one.
        throw;
    }
}

Image::~Image() { release(); }

void Image::release() noexcept {
    // When no effect suite is present, the image is not returned to the host.
    if (const OfxImageEffectSuiteV1* suite = detail::suites().effect)
        suite->clipReleaseImage(props_.handle());
}

// Bytes per pixel: component size times channel count. For example, UShort with RGBA gives 2 * 4 =
// 8. Half, None, RGB and custom layouts give 0, and getPixelAddress turns that 0 into a null
// pointer.
std::size_t Image::pixelBytes() const {
    std::size_t component = 0;
    switch (depth_) {
        case eBitDepthUByte: component = 1; break;
        case eBitDepthUShort: component = 2; break;
        case eBitDepthFloat: component = 4; break;
        default: return 0;
    }
    switch (components_) {
        case ePixelComponentRGBA: return 4 * component;
        case ePixelComponentAlpha: return component;
        default: return 0;
    }
}

void* Image::getPixelAddress(int x, int y) const {
    const std::size_t bytes = pixelBytes();
    if (data_ == nullptr || bytes == 0) return nullptr;
    // Bounds are half-open, so x2 and y2 lie outside the image.
    if (x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
    // The arithmetic is done in 64 bits so that large offsets cannot overflow int. With bounds
    // starting at (10, 20), 4096 row bytes and 16-byte pixels, pixel (12, 21) lies at 1 * 4096 + 2
    // * 16 = 4128 bytes from data_.
    const std::int64_t offset =
        (static_cast<std::int64_t>(y) - bounds_.y1) * rowBytes_ +
        (static_cast<std::int64_t>(x) - bounds_.x1) * static_cast<std::int64_t>(bytes);
    return data_ + offset;
}

Clip::Clip(std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : name_(std::move(name)), handle_(handle), props_(props) {}

// This asks the host on every call instead of caching, so it reflects the clip's current state.
BitDepthEnum Clip::getPixelDepth() const {
    return bitDepthFromName(props_.getString(kOfxImageEffectPropPixelDepth).c_str());
}

PixelComponentEnum Clip::getPixelComponents() const {
    return componentFromName(props_.getString(kOfxImageEffectPropComponents).c_str());
}

double Clip::getFrameRate() const { return props_.getDouble(kOfxImageEffectPropFrameRate); }

bool Clip::isConnected() const { return props_.getInt(kOfxImageClipPropConnected) != 0; }

std::unique_ptr<Image> Clip::fetchImage(double time) const {
    OfxPropertySetHandle image = nullptr;
    // Failure returns null instead of throwing, so callers must check the result before using it.
    if (effectSuite().clipGetImage(handle_, time, nullptr, &image) != kOfxStatOK ||
        image == nullptr)
        return nullptr;
    return std::make_unique<Image>(image);
}

}  // namespace OFX
