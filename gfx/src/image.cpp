/*
 * Holds a 32-bit pixel buffer sized by create and writes it out as a PNG through a cairo surface
 * that wraps the buffer. create clears the image first, so a failure leaves it empty.
 */
#include "gfx/image.hpp"

#include <cairo.h>

#include <memory>

namespace gfx {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

}  // namespace

bool Image::create(int width, int height, std::string* message) {
    reset();
    // Width and height are widened to size_t before they are multiplied, so the pixel count cannot
    // overflow int before it is compared with kMaxPixels.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels) {
        if (message) *message = "Bildgroesse ausserhalb der Grenzen";
        return false;
    }
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    width_ = width;
    height_ = height;
    return true;
}

void Image::reset() {
    pixels_.clear();
    // clear keeps the capacity, and shrink_to_fit asks for the buffer to be freed as well.
    pixels_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
}

std::uint32_t Image::pixel(int x, int y) const {
    // Coordinates outside the image read as 0 instead of touching memory.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return row(y)[x];
}

bool Image::writePng(const std::string& path, std::string* message) const {
    if (empty()) {
        if (message) *message = "Leeres Bild";
        return false;
    }
    // Cairo only reads the pixels here; it wants a mutable pointer all the same.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels_.data()));
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_ARGB32, width_, height_, static_cast<int>(stride())));
    cairo_status_t status = cairo_surface_status(surface.get());
    // A surface that failed to be created is not written, and its status becomes the message.
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        if (message)
            *message =
                "PNG nicht schreibbar: " + path + " (" + cairo_status_to_string(status) + ")";
        return false;
    }
    return true;
}

}  // namespace gfx
