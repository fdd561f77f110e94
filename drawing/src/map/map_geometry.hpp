#pragma once

#include <vector>

#include "gfx/path.hpp"
#include "ql/dataset.hpp"
#include "ql/point.hpp"
#include "ql/projector.hpp"
#include "ql/qld_records.hpp"
#include "ql/view.hpp"

namespace ql::drawing {

// The world copies of a record: longitude offsets shift + 360·k for k = first..last.
struct WorldCopies {
    double shift = 0.0;
    int first = 0;
    int last = 0;
};

// The base shift brings the record next to the view; the globe has one copy without shift, and
// limited copies keep only the nearest once the zoom exceeds 256.
WorldCopies worldCopies(const CountryRecord& record, const View& view, bool limitCopies);

// Whether the copy of the record moved east by `shift` degrees can touch the raster grown by
// `margin` pixels (nine points of its bounding box).
bool visibleShift(const CountryRecord& record, const Projector& projector, const View& view,
                  double margin, double shift);

// Whether any world copy can touch the raster.
bool visible(const CountryRecord& record, const Projector& projector, const View& view,
             double margin, bool limitCopies);

// The shift of the first visible copy, or NaN when none is visible.
double firstVisibleShift(const CountryRecord& record, const Projector& projector, const View& view,
                         double margin, bool limitCopies);

// Pixel area of the record's bounding box at its nearest copy.
double projectedArea(const CountryRecord& record, const Projector& projector, double centerLon);

// The record's ring entries, or none when they do not lie within the dataset.
struct RingSpan {
    const RingRecord* begin = nullptr;
    const RingRecord* end = nullptr;
};
RingSpan ringsOf(const Dataset& data, const CountryRecord& record);

// Adds the record's closed rings (lines false) or open lines (lines true) of every visible copy
// to the path; true when anything was added. On the globe hidden ring points move to the
// horizon and open lines break where they pass behind it.
bool append(gfx::Path& path, const Dataset& data, const CountryRecord& record,
            const Projector& projector, const View& view, std::vector<Point>& scratch, bool lines,
            bool limitCopies);

}  // namespace ql::drawing
