#pragma once

#include <string_view>
#include <vector>

#include "gfx/context.hpp"
#include "gfx/font.hpp"
#include "ql/regional_labels.hpp"

namespace ql::drawing {

// Places labels without overlap: each written label's box joins the occupied ones, which are
// kept in a grid of cells so that a test looks only at its neighbours.
class LabelWriter {
  public:
    LabelWriter(gfx::Context& context, const View& view, double s, double opacity,
                const Rgba& halo);

    // Occupies the box without writing anything (a caller's reserved rectangle).
    void reserve(const Box& box);

    // Writes the text centred on (x, y), turned by `angle`, when its box keeps 8·s from the
    // raster's edges and clear of every occupied box; true when written.
    bool write(const gfx::Font& font, std::string_view text, double x, double y, double angle,
               double width, double height, const Rgba& color, double fade);

    // Whether a point lies so near the edge that no label centred on it can be written.
    bool nearEdge(double x, double y) const;

  private:
    bool overlaps(const Box& box) const;
    void cellRange(const Box& box, int& x0, int& y0, int& x1, int& y1) const;

    gfx::Context& context_;
    double width_;
    double height_;
    double s_;
    double opacity_;
    Rgba halo_;
    double cellSize_;
    int columns_;
    int rows_;
    std::vector<Box> boxes_;
    std::vector<std::vector<std::size_t>> cells_;
};

}  // namespace ql::drawing
