/*
 * Writes a HostImage as an 8-bit RGBA PNG through libpng's simplified write interface. Pixels are
 * first copied into a top-down buffer. Components are scaled to 0..1 by the image depth, and
 * colour is divided by alpha to give straight alpha. Alpha-only images become white with that
 * alpha. A failure returns false, with a message when message is not null.
 */
#include "png_file.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace ofxhost {

namespace {

// A component of the pixel on the scale 0..1 (floats as they are).
float component(const HostImage& image, int x, int y, int c) {
    const std::string& depth = image.layout().depth;
    // A byte of 128 becomes about 0.502 and a short of 65535 becomes 1; floats pass unchanged.
    const double max = depth == kOfxBitDepthByte    ? 255.0
                       : depth == kOfxBitDepthShort ? 65535.0
                                                    : 1.0;
    return static_cast<float>(image.component(x, y, c) / max);
}

png_byte toByte(float v) {
    // NaN and values at or below 0 give 0, values above 1 clamp, and 0.5 gives lround(127.5) =
    // 128.
    if (!(v > 0.0f)) return 0;
    return static_cast<png_byte>(std::lround(std::min(v, 1.0f) * 255.0f));
}

// The deleter closes the file on every return path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool writePng(const HostImage& image, const std::string& path, std::string* message) {
    const ImageLayout& layout = image.layout();
    const int width = layout.bounds.x2 - layout.bounds.x1;
    const int height = layout.bounds.y2 - layout.bounds.y1;
    const bool alphaOnly = layout.components == kOfxImageComponentAlpha;
    if (width < 1 || height < 1) {
        if (message) *message = "empty image";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (message) *message = "cannot create " + path;
        return false;
    }
    // libpng's simplified interface: it reports failures itself, without setjmp in our frame.
    std::vector<png_byte> pixels(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height) * 4);
    png_byte* out = pixels.data();
    // Image rows count up from the bottom, so the buffer is filled from y2 - 1 downwards.
    for (int y = layout.bounds.y2 - 1; y >= layout.bounds.y1; --y) {  // PNG rows run top first
        for (int x = layout.bounds.x1; x < layout.bounds.x2; ++x, out += 4) {
            if (alphaOnly) {
                out[0] = out[1] = out[2] = 255;
                out[3] = toByte(component(image, x, y, 0));
                continue;
            }
            // Alpha is clamped before it divides: colour 0.25 with alpha 0.5 gives 0.5, which is
            // byte 128, and zero alpha writes black.
            const float a = std::clamp(component(image, x, y, 3), 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c)
                out[c] = a > 0.0f ? toByte(component(image, x, y, c) / a) : 0;
            out[3] = toByte(a);
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng take packed rows of width * 4 bytes from the format.
    const bool written =
        png_image_write_to_stdio(&png, file.get(), 0, pixels.data(), 0, nullptr) != 0;
    // This frees libpng's internal state whether the write succeeded or not.
    png_image_free(&png);
    // Flushing surfaces write errors still buffered in stdio.
    if (!written || std::fflush(file.get()) != 0) {
        if (message) *message = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace ofxhost
