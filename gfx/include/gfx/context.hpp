#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "gfx/font.hpp"
#include "gfx/geometry.hpp"
#include "gfx/image.hpp"
#include "gfx/path.hpp"
#include "gfx/rgba32.hpp"
#include "gfx/text_shaping.hpp"
#include "gfx/transform.hpp"

namespace gfx {

enum class CompOp { SrcOver, SrcCopy };
enum class StrokeCap { Butt, Square, Round };
enum class StrokeJoin { Miter, Bevel, Round };

// Everything save() keeps and restore() brings back.
struct ContextState {
    Transform transform;
    Rgba32 fillColor{0xFF000000u};
    Rgba32 strokeColor{0xFF000000u};
    double strokeWidth = 1.0;
    double miterLimit = 4.0;
    StrokeCap cap = StrokeCap::Butt;
    StrokeJoin join = StrokeJoin::Miter;
    CompOp compOp = CompOp::SrcOver;
    Box clipBox;  // device bounds of the clip, within the image
};

// A synchronous drawing context on one image, which must outlive it. Non-zero fill rule.
// Paths are taken to device space and clipped there in double precision before Cairo sees
// them, so coordinates far beyond Cairo's 24.8 fixed point and non-finite values are safe.
// Calls with non-finite or out-of-range arguments change nothing (a clip rectangle that is
// not finite clips everything away). Starts with stroke width 1, miter limit 4, butt caps,
// miter joins, black colours, source-over and no clip.
class Context {
  public:
    // Strokes wider than this are drawn this wide; Cairo could not hold their guard band.
    static constexpr double kMaxStrokeWidth = 1.0e6;

    explicit Context(Image& image);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // False when the image is empty or Cairo could not be set up; drawing then does nothing.
    bool valid() const;

    void save();
    // Without a matching save() this does nothing.
    void restore();

    void translate(double x, double y);
    // Turns the user axes about the user origin (radians, clockwise on screen).
    void rotate(double angle);
    void resetTransform();
    const Transform& transform() const { return state_.transform; }

    // Intersects the clip with the rectangle in user coordinates.
    void clipToRect(double x, double y, double width, double height);

    void setCompOp(CompOp op) { state_.compOp = op; }
    void setFillColor(Rgba32 color) { state_.fillColor = color; }
    void setStrokeColor(Rgba32 color) { state_.strokeColor = color; }
    void setStrokeWidth(double width);
    void setMiterLimit(double limit);
    void setStrokeCap(StrokeCap cap) { state_.cap = cap; }
    void setStrokeJoin(StrokeJoin join) { state_.join = join; }
    const ContextState& state() const { return state_; }

    // Makes the clipped area transparent.
    void clearAll();
    // Paints the clipped area with the fill colour and composition.
    void fillAll();

    // With the state's colours, or with the colour given (the state keeps its own).
    void fillPath(const Path& path) { fillPath(path, state_.fillColor); }
    void strokePath(const Path& path) { strokePath(path, state_.strokeColor); }
    void fillPath(const Path& path, Rgba32 color);
    void strokePath(const Path& path, Rgba32 color);

    // Text with its origin (start of the baseline) at `origin` in user coordinates. Stroked
    // outlines with round joins make a halo. An empty font draws nothing.
    void fillText(Point origin, const Font& font, std::string_view utf8);
    void strokeText(Point origin, const Font& font, std::string_view utf8);
    void fillGlyphRun(Point origin, const Font& font, const GlyphRun& run);
    void strokeGlyphRun(Point origin, const Font& font, const GlyphRun& run);

  private:
    struct Cairo;

    void applyCommon(Rgba32 color);
    void emitFill(const Path& path);
    void emitStroke(const Path& path);

    std::unique_ptr<Cairo> cairo_;
    ContextState state_;
    std::vector<ContextState> saved_;
};

}  // namespace gfx
