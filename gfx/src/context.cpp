/*
 * Implements Context over a Cairo image surface that draws straight into the Image's pixel buffer.
 * Cairo's own matrix is never changed. Each path is taken to device space by flattenPath with the
 * state's transform, cut against the clip box widened by a guard, and only then handed to Cairo.
 * Because the transform is rigid, stroke widths pass through unchanged. save and restore keep the
 * ContextState, including the device box bounding the clip, in step with Cairo's saved clip. Every
 * drawing call returns early when the context is invalid or the clip box is empty.
 */
#include "gfx/context.hpp"

#include "device_path.hpp"
#include "gfx/glyph_outlines.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {

// Fills cut at a guard this far beyond the clip: the edges the cut adds stay out of sight
// even with antialiasing.
constexpr double kFillGuard = 2.0;
// Keeps every guard coordinate well inside Cairo's 24.8 fixed point (about ±8.3 million).
constexpr double kMaxGuard = 4.0e6;

Box grow(const Box& box, double by) {
    return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

Box intersect(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Points must not be empty, since the first one is read without a check.
void addFigure(cairo_t* cr, const std::vector<Point>& points, bool closed) {
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    if (closed) cairo_close_path(cr);
}

cairo_line_cap_t cairoCap(StrokeCap cap) {
    switch (cap) {
        case StrokeCap::Square:
            return CAIRO_LINE_CAP_SQUARE;
        case StrokeCap::Round:
            return CAIRO_LINE_CAP_ROUND;
        case StrokeCap::Butt:
            break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(StrokeJoin join) {
    switch (join) {
        case StrokeJoin::Bevel:
            return CAIRO_LINE_JOIN_BEVEL;
        case StrokeJoin::Round:
            return CAIRO_LINE_JOIN_ROUND;
        case StrokeJoin::Miter:
            break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

}  // namespace

// The drawing context is destroyed before the surface, and the flush makes sure all drawing has
// reached the image's memory before the surface goes.
struct Context::Cairo {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    ~Cairo() {
        if (cr) cairo_destroy(cr);
        if (surface) {
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
        }
    }
};

// The surface wraps the image's own pixels, whose premultiplied 0xAARRGGBB words match Cairo's
// ARGB32 layout. On any failure cairo_ stays null, so valid() is false, and the local unique_ptr
// frees whatever was created.
Context::Context(Image& image) {
    if (image.empty()) return;
    auto cairo = std::make_unique<Cairo>();
    cairo->surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.row(0)), CAIRO_FORMAT_ARGB32, image.width(),
        image.height(), static_cast<int>(image.stride()));
    if (cairo_surface_status(cairo->surface) != CAIRO_STATUS_SUCCESS) return;
    cairo->cr = cairo_create(cairo->surface);
    if (cairo_status(cairo->cr) != CAIRO_STATUS_SUCCESS) return;
    // Winding is Cairo's non-zero rule, which the class promises.
    cairo_set_fill_rule(cairo->cr, CAIRO_FILL_RULE_WINDING);
    cairo_ = std::move(cairo);
    // With no clip set yet, the clip box is the whole image.
    state_.clipBox = {0.0, 0.0, static_cast<double>(image.width()),
                      static_cast<double>(image.height())};
}

Context::~Context() = default;

bool Context::valid() const {
    return cairo_ && cairo_status(cairo_->cr) == CAIRO_STATUS_SUCCESS;
}

void Context::save() {
    if (!valid()) return;
    // The state and Cairo's clip are pushed together, so restore can pop both.
    saved_.push_back(state_);
    cairo_save(cairo_->cr);
}

void Context::restore() {
    if (!valid() || saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
    cairo_restore(cairo_->cr);
}

void Context::translate(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The move is tried on a copy and kept only if the offsets stay finite: with e already at
    // 1e308, translate(1e308, 0) would give infinity and is ignored.
    Transform next = state_.transform;
    next.translate(x, y);
    if (std::isfinite(next.e) && std::isfinite(next.f)) state_.transform = next;
}

void Context::rotate(double angle) {
    if (std::isfinite(angle)) state_.transform.rotate(angle);
}

void Context::resetTransform() {
    state_.transform = {};
}

void Context::clipToRect(double x, double y, double width, double height) {
    if (!valid()) return;
    cairo_t* cr = cairo_->cr;
    // Any path left in Cairo is dropped, so cairo_clip uses only the ring built here.
    cairo_new_path(cr);
    std::vector<Point> ring;
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
        width > 0.0 && height > 0.0 && !state_.clipBox.empty()) {
        const Transform& t = state_.transform;
        // The rectangle is transformed corner by corner, since a rotation turns it into a general
        // quadrilateral, and is then cut to the current clip box.
        ring = clipRing({t.apply({x, y}), t.apply({x + width, y}), t.apply({x + width, y + height}),
                         t.apply({x, y + height})},
                        state_.clipBox);
        if (std::any_of(ring.begin(), ring.end(), [](Point p) { return !isFinite(p); }))
            ring.clear();
    }
    if (ring.size() < 3) {
        // A degenerate rectangle clips everything away in Cairo, and the empty clip box makes
        // later drawing calls return at once.
        cairo_rectangle(cr, 0.0, 0.0, 0.0, 0.0);
        cairo_clip(cr);
        state_.clipBox = {};
        return;
    }
    addFigure(cr, ring, true);
    cairo_clip(cr);
    // The box bounds the ring, so for a rotated clip it covers more than the visible area; it only
    // limits where drawing can land.
    state_.clipBox = intersect(state_.clipBox, boundsOf(ring));
}

void Context::setStrokeWidth(double width) {
    // Zero is kept and makes strokes draw nothing; 5e6 is stored as 1e6.
    if (std::isfinite(width) && width >= 0.0) state_.strokeWidth = std::min(width, kMaxStrokeWidth);
}

void Context::setMiterLimit(double limit) {
    if (std::isfinite(limit) && limit >= 1.0) state_.miterLimit = limit;
}

void Context::applyCommon(Rgba32 color) {
    cairo_t* cr = cairo_->cr;
    // Operator and source are set on every draw, so the CLEAR operator left by clearAll never
    // carries over.
    cairo_set_operator(
        cr, state_.compOp == CompOp::SrcCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    // Channels go to Cairo as straight alpha in 0..1, and Cairo premultiplies them; 0x80FF0000
    // becomes 1, 0, 0, about 0.502.
    cairo_set_source_rgba(cr, color.r() / 255.0, color.g() / 255.0, color.b() / 255.0,
                          color.a() / 255.0);
}

void Context::clearAll() {
    if (!valid() || state_.clipBox.empty()) return;
    cairo_set_operator(cairo_->cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo_->cr);
}

void Context::fillAll() {
    if (!valid() || state_.clipBox.empty()) return;
    applyCommon(state_.fillColor);
    cairo_paint(cairo_->cr);
}

void Context::emitFill(const Path& path) {
    cairo_t* cr = cairo_->cr;
    // All figures go into one path and one cairo_fill, so overlaps combine by the winding rule
    // instead of being painted twice.
    const Box guard = grow(state_.clipBox, kFillGuard);
    bool any = false;
    for (const Polyline& figure : flattenPath(path, state_.transform, guard)) {
        if (figure.points.size() < 3) continue;  // no area
        const std::vector<Point> ring = clipRing(figure.points, guard);
        if (ring.size() < 3) continue;
        addFigure(cr, ring, true);
        any = true;
    }
    if (any) cairo_fill(cr);
}

void Context::emitStroke(const Path& path) {
    cairo_t* cr = cairo_->cr;
    const double halfWidth = state_.strokeWidth * 0.5;
    if (!(halfWidth > 0.0)) return;
    // Beyond the clip by more than anything a stroke reaches from its centre line: half the
    // width times the miter limit for miter joins, half the diagonal for square caps.
    const double reach =
        std::max(std::numbers::sqrt2, state_.join == StrokeJoin::Miter ? state_.miterLimit : 1.0);
    // For width 10 with miter joins and limit 4, the guard grows by 5 × 4 + 2 = 22; with round
    // joins it grows by 5 × √2 + 2, about 9.1.
    const Box guard = grow(state_.clipBox, std::min(halfWidth * reach + kFillGuard, kMaxGuard));
    bool any = false;
    std::vector<std::vector<Point>> pieces;
    for (const Polyline& figure : flattenPath(path, state_.transform, guard)) {
        if (figure.closed) {
            // A lone closed point still gets its round cap, as in Cairo.
            const std::vector<Point> ring = clipRing(figure.points, guard);
            if (ring.empty()) continue;
            addFigure(cr, ring, true);
            any = true;
            continue;
        }
        pieces.clear();
        clipOpenPolyline(figure.points, guard, pieces);
        for (const std::vector<Point>& piece : pieces) {
            addFigure(cr, piece, false);
            any = true;
        }
    }
    if (!any) return;
    // Stroke settings are set from the state just before each stroke, so nothing from an earlier
    // call decides them.
    cairo_set_line_width(cr, state_.strokeWidth);
    cairo_set_line_cap(cr, cairoCap(state_.cap));
    cairo_set_line_join(cr, cairoJoin(state_.join));
    cairo_set_miter_limit(cr, state_.miterLimit);
    cairo_stroke(cr);
}

void Context::fillPath(const Path& path, Rgba32 color) {
    if (!valid() || state_.clipBox.empty() || path.empty()) return;
    // Clearing Cairo's path first keeps figures from an earlier call from being drawn again.
    cairo_new_path(cairo_->cr);
    applyCommon(color);
    emitFill(path);
}

void Context::strokePath(const Path& path, Rgba32 color) {
    if (!valid() || state_.clipBox.empty() || path.empty()) return;
    cairo_new_path(cairo_->cr);
    applyCommon(color);
    emitStroke(path);
}

void Context::fillGlyphRun(Point origin, const Font& font, const GlyphRun& run) {
    Path path;
    // Glyph outlines become an ordinary path, so text follows the same transform, clip, colour and
    // composition as any fill.
    if (appendGlyphOutlines(path, font, run, origin)) fillPath(path);
}

void Context::strokeGlyphRun(Point origin, const Font& font, const GlyphRun& run) {
    Path path;
    if (appendGlyphOutlines(path, font, run, origin)) strokePath(path);
}

void Context::fillText(Point origin, const Font& font, std::string_view utf8) {
    GlyphRun run;
    // Text that fails to shape draws nothing.
    if (shapeText(font, utf8, run)) fillGlyphRun(origin, font, run);
}

void Context::strokeText(Point origin, const Font& font, std::string_view utf8) {
    GlyphRun run;
    if (shapeText(font, utf8, run)) strokeGlyphRun(origin, font, run);
}

}  // namespace gfx
