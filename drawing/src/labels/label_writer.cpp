/*
 * Writes rotated text labels so that none overlap. Each label is reduced to an axis-aligned box
 * padded by the scale s. The label is rejected when that box comes within 8·s of the raster's
 * edges or touches a box already taken; otherwise it is drawn with a halo and its box is recorded.
 * Recorded boxes are indexed in a uniform grid, so reserve and overlaps visit only the cells a box
 * spans. Boxes reserved by the caller go into the same grid and block labels just as written ones
 * do.
 */
#include "labels/label_writer.hpp"

#include <algorithm>
#include <cmath>

namespace ql::drawing {

namespace {

bool finiteBox(const Box& b) {
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
           std::isfinite(b.maxY);
}

// Maps a coordinate to a cell in 0..count-1. Negative values and NaN fall into cell 0, since !(i >
// 0) is also true for NaN; values past the end fall into the last cell.
int cellIndex(double v, double cell, int count) {
    const double i = std::floor(v / cell);
    if (!(i > 0.0)) return 0;
    return i >= count - 1 ? count - 1 : static_cast<int>(i);
}

}  // namespace

LabelWriter::LabelWriter(gfx::Context& context, const View& view, double s, double opacity,
                         const Rgba& halo)
    : context_(context),
      width_(view.width),
      height_(view.height),
      s_(s),
      opacity_(opacity),
      halo_(halo),
      cellSize_(std::max(64.0 * s, 16.0)) {
    // Roughly one cell per 64·s pixels (at least 16 pixels), and 1 to 256 cells per axis. With
    // width 1000 and s = 1 that is 1000/64 = 15, plus 1, giving 16 columns.
    columns_ = std::clamp(static_cast<int>(std::max(width_, 1.0) / cellSize_) + 1, 1, 256);
    rows_ = std::clamp(static_cast<int>(std::max(height_, 1.0) / cellSize_) + 1, 1, 256);
    // The cell size is then widened so that the columns and rows cover the whole raster. The
    // larger of the two per-axis sizes is used, so cells stay square.
    cellSize_ = std::max(std::max(width_, 1.0) / columns_, std::max(height_, 1.0) / rows_);
    cells_.resize(static_cast<std::size_t>(columns_) * rows_);
}

void LabelWriter::cellRange(const Box& box, int& x0, int& y0, int& x1, int& y1) const {
    x0 = cellIndex(box.minX, cellSize_, columns_);
    x1 = cellIndex(box.maxX, cellSize_, columns_);
    y0 = cellIndex(box.minY, cellSize_, rows_);
    y1 = cellIndex(box.maxY, cellSize_, rows_);
}

void LabelWriter::reserve(const Box& box) {
    // Each box is stored once, and every cell it spans holds its index.
    const std::size_t index = boxes_.size();
    boxes_.push_back(box);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cellRange(box, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            cells_[static_cast<std::size_t>(y) * columns_ + x].push_back(index);
    }
}

bool LabelWriter::overlaps(const Box& box) const {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cellRange(box, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // A box spanning several cells may be tested more than once; the result does not
            // change.
            for (std::size_t i : cells_[static_cast<std::size_t>(y) * columns_ + x]) {
                const Box& o = boxes_[i];
                // Closed intervals: touching edges count as overlap.
                if (box.minX <= o.maxX && box.maxX >= o.minX && box.minY <= o.maxY &&
                    box.maxY >= o.minY) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool LabelWriter::nearEdge(double x, double y) const {
    const double edge = 8.0 * s_;
    // The condition is negated so that a NaN coordinate also counts as near the edge.
    return !(x >= edge && y >= edge && x <= width_ - edge && y <= height_ - edge);
}

bool LabelWriter::write(const gfx::Font& font, std::string_view text, double x, double y,
                        double angle, double width, double height, const Rgba& color, double fade) {
    const double c = std::fabs(std::cos(angle));
    const double sn = std::fabs(std::sin(angle));
    // Half-extents of the rotated text's bounding box, plus 5·s and 4·s of padding. Width 100,
    // height 20, angle 0 and s = 1 give hx = 55 and hy = 14.
    const double hx = 5.0 * s_ + 0.5 * (width * c + height * sn);
    const double hy = 4.0 * s_ + 0.5 * (width * sn + height * c);
    const Box box{x - hx, y - hy, x + hx, y + hy};
    // A width that is not positive, a NaN width, or any non-finite box or angle writes nothing.
    if (!(width > 0.0) || !finiteBox(box) || !std::isfinite(angle)) return false;
    const double edge = 8.0 * s_;
    if (box.minX < edge || box.minY < edge || box.maxX > width_ - edge ||
        box.maxY > height_ - edge) {
        return false;
    }
    if (overlaps(box)) return false;

    context_.save();
    context_.translate(x, y);
    context_.rotate(angle);
    context_.setStrokeWidth(3.0 * s_);
    // The text is drawn from its left end, centring it horizontally on (x, y), with its baseline
    // 0.29·height below the centre.
    const gfx::Point origin{-0.5 * width, 0.29 * height};
    // The halo is stroked first and the fill is drawn over it, both at fade·opacity.
    context_.setStrokeColor(toRgba32(halo_, fade * opacity_));
    context_.strokeText(origin, font, text);
    context_.setFillColor(toRgba32(color, fade * opacity_));
    context_.fillText(origin, font, text);
    context_.restore();
    // Only written labels take up space; a rejected label leaves the grid unchanged.
    reserve(box);
    return true;
}

}  // namespace ql::drawing
