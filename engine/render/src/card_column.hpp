#pragma once

#include <cstddef>
#include <vector>

namespace ql3d::cards {

// 0 below 0 (and for NaN), 1 above 1, smoothly between.
inline double smooth(double t) {
    if (!(t > 0.0)) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * (3.0 - 2.0 * t);
}

// The column a card is placed in: only its centre row is chosen, in pixels, y downwards.
struct Column {
    double top = 0.0;  // the highest and lowest centre that keep the card inside the margins
    double bottom = 0.0;
    double halfHeight = 0.0;
    double gap = 0.0;     // kept free between cards
    double wanted = 0.0;  // the centre the card takes where that is free, within top..bottom
};

// A card placed before, as the column sees it.
struct Block {
    double lo = 0.0;  // the centres it holds (lo < y < hi): closer to it than the gap, as far
    double hi = 0.0;  // as it claims its room; none where lo == hi
    // Whether it holds all of them, so that lo is its top less the gap and half the card.
    bool whole = false;
    double top = 0.0;  // its own rows
    double bottom = 0.0;
    // Per pixel of its height the card would lie on, how much it counts: the share of the
    // card's width the two overlap across, times its claim; 0 for a card beside the column.
    double cover = 0.0;
    // How much lying within its gap dims the card: 1 while it shows (nearly) fully, 0 once it
    // is faint; 0 too for a card beside the column.
    double firm = 0.0;
};

// The cards placed before, as the column sees them, with their indices in the order of their
// top and of their bottom rows (kept as cards are placed, so that no column sorts them anew).
struct Blocks {
    std::vector<Block> list;
    std::vector<std::size_t> byTop;
    std::vector<std::size_t> byBottom;
};

// A change of slope of the height a card covers, at a centre row.
struct Knot {
    double at = 0.0;
    double change = 0.0;
};

// Room for the lists a placement works through, kept from card to card.
struct Scratch {
    std::vector<std::size_t> partial;
    std::vector<Knot> fromTops;
    std::vector<Knot> fromBottoms;
    std::vector<Knot> knots;
    std::vector<double> xs;
    std::vector<double> vs;
};

struct Place {
    double y = 0.0;      // centre row
    double clear = 1.0;  // 0.75 where it lies on a card that shows, 1 clear of them
};

// The centre nearest to the wanted one that no block holds, above on a tie; where the whole
// column is held, where the card covers the least of the others, nearest to the wanted centre.
// Lying within the gap of a card that shows dims it by a quarter.
Place placeInColumn(const Column& column, const Blocks& blocks, Scratch& scratch);

}  // namespace ql3d::cards
