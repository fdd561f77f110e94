#pragma once

#include <memory>
#include <string>

#include "ofx/enums.hpp"
#include "ofx/image_effect_suite.h"
#include "ofx/property_set.hpp"

namespace OFX {

class ClipDescriptor {
  public:
    ClipDescriptor(std::string name, OfxPropertySetHandle props);
    void addSupportedComponent(PixelComponentEnum components);
    void setOptional(bool optional);

  private:
    std::string name_;
    PropertySet props_;
};

// An image the host lent for one action; released when the object goes.
//
//   bounds (x1, y1)..(x2, y2), y upwards: the row of y starts at data + (y - y1) * rowBytes,
//   and rowBytes may be negative (rows stored top first).
class Image {
  public:
    explicit Image(OfxPropertySetHandle props);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const OfxRectI& getBounds() const { return bounds_; }
    BitDepthEnum getPixelDepth() const { return depth_; }
    PixelComponentEnum getPixelComponents() const { return components_; }
    int getRowBytes() const { return rowBytes_; }
    double getPixelAspectRatio() const { return pixelAspectRatio_; }
    // Bytes per pixel of the declared layouts; 0 for any other.
    std::size_t pixelBytes() const;
    // The pixel at (x, y), or null outside the bounds or for an unknown layout.
    void* getPixelAddress(int x, int y) const;

  private:
    void release() noexcept;

    PropertySet props_;
    unsigned char* data_ = nullptr;
    OfxRectI bounds_{};
    int rowBytes_ = 0;
    BitDepthEnum depth_ = eBitDepthNone;
    PixelComponentEnum components_ = ePixelComponentNone;
    double pixelAspectRatio_ = 1.0;
};

class Clip {
  public:
    Clip(std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props);

    const std::string& name() const { return name_; }
    BitDepthEnum getPixelDepth() const;
    PixelComponentEnum getPixelComponents() const;
    double getFrameRate() const;
    bool isConnected() const;
    // The clip's image at a time, or null when the host has none.
    std::unique_ptr<Image> fetchImage(double time) const;

  private:
    std::string name_;
    OfxImageClipHandle handle_;
    PropertySet props_;
};

}  // namespace OFX
