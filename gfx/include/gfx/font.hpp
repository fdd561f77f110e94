#pragma once

#include <string>

#include "gfx/font_face.hpp"

namespace gfx {

// Vertical metrics of a font in pixels, unrounded. Descent counts downwards (positive).
struct FontMetrics {
    double size = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    double lineGap = 0.0;
};

// A face at a pixel size (the em square's height in pixels). Cheap to copy.
class Font {
  public:
    static constexpr double kMaxSize = 100000.0;

    Font() = default;

    // Fails (and leaves the font empty) for an empty face or a size not in (0, kMaxSize].
    bool create(const FontFace& face, double size, std::string* message = nullptr);
    void reset();

    bool empty() const { return face_.empty(); }
    const FontFace& face() const { return face_; }
    double size() const { return metrics_.size; }
    const FontMetrics& metrics() const { return metrics_; }
    // Pixels per font unit.
    double scale() const { return scale_; }

  private:
    FontFace face_;
    FontMetrics metrics_;
    double scale_ = 0.0;
};

}  // namespace gfx
