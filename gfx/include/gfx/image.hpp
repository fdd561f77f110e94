#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// A 32-bit image: one 0xAARRGGBB value per pixel, premultiplied by alpha, rows top to bottom
// without padding. Starts fully transparent.
class Image {
  public:
    // Cairo's largest image side.
    static constexpr int kMaxSide = 32767;
    // Keeps one image below 1 GiB.
    static constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

    Image() = default;

    // Makes a transparent width × height image; false (and an empty image) when a side is
    // outside 1..kMaxSide or the pixel count above kMaxPixels.
    bool create(int width, int height, std::string* message = nullptr);
    void reset();

    bool empty() const { return pixels_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    // Premultiplied 0xAARRGGBB of one pixel; 0 outside the image.
    std::uint32_t pixel(int x, int y) const;
    const std::uint32_t* row(int y) const { return pixels_.data() + rowOffset(y); }
    std::uint32_t* row(int y) { return pixels_.data() + rowOffset(y); }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }

    // Writes the image as a PNG file (straight alpha, as PNG wants it).
    bool writePng(const std::string& path, std::string* message = nullptr) const;

  private:
    std::size_t rowOffset(int y) const { return static_cast<std::size_t>(y) * width_; }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace gfx
