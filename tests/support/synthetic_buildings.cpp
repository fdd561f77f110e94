/*
 * Generates the building records of a synthetic town. fillBlock lays out a block as industrial
 * halls, a courtyard block, a round tower or a ring of lots, and lotBuilding builds on each lot.
 * footprint draws a mirrored unit shape mapped into a site, and decideHeight picks how a height is
 * known. Every building passes through emit, which writes it as a flat record and a 3D record and
 * adds their points to the shared BuildingOutput; emitPart adds roof storeys and spires to the 3D
 * list only. All randomness comes from the shared SplitMix64, so the same seed and call order give
 * the same buildings.
 */
#include "support/synthetic_buildings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qltest {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TypeHeights {
    const char* type;
    double low;
    double high;
};

// Height ranges in metres; the middle is the type's default.
constexpr TypeHeights kTypes[] = {
    {"house", 6.0, 11.0},     {"apartments", 12.0, 26.0}, {"residential", 9.0, 18.0},
    {"garage", 2.5, 3.5},     {"commercial", 10.0, 30.0}, {"office", 14.0, 48.0},
    {"retail", 4.0, 9.0},     {"yes", 5.0, 12.0},         {"industrial", 7.0, 15.0},
    {"warehouse", 8.0, 14.0}, {"church", 18.0, 35.0},     {"school", 10.0, 16.0},
    {"roof", 3.0, 5.0},       {"palace", 14.0, 22.0},
};

const TypeHeights& heightsOf(const std::string& type) {
    for (const TypeHeights& t : kTypes) {
        if (type == t.type) return t;
    }
    // Unknown types fall back to the "yes" range at index 7 of kTypes; this index has to follow
    // the table if it is reordered.
    return kTypes[7];  // "yes"
}

const char* const kSaints[] = {"Marien",   "Nikolai", "Petri",   "Pauli",
                               "Johannis", "Jakobi",  "Georgen", "Martin"};

// One decimal only, so 18.46 would be written as "ql-height-m:18.5".
std::string heightText(double metres) {
    char text[48];
    std::snprintf(text, sizeof text, "ql-height-m:%.1f", metres);
    return text;
}

std::string metresText(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", metres);
    return text;
}

// Rounds to a tenth of a metre, e.g. 23.46 to 23.5, so that the stored value matches the one
// decimal the texts carry.
double roundTenth(double v) {
    return std::round(v * 10.0) / 10.0;
}

// The unit square's outline mapped into a box.
std::vector<LocalPoint> mapped(const std::vector<LocalPoint>& unit, const BlockArea& box) {
    // Unit x and y scale independently: (0.5, 1) in a box from (10, 20) to (30, 40) lands at (20,
    // 40).
    std::vector<LocalPoint> out;
    out.reserve(unit.size());
    for (const LocalPoint& p : unit) {
        out.push_back({box.x0 + p.x * (box.x1 - box.x0), box.y0 + p.y * (box.y1 - box.y0)});
    }
    return out;
}

std::vector<LocalPoint> rectangle(const BlockArea& box) {
    return {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
}

// Gives n points in counterclockwise order, starting from the east point, without repeating the
// first point at the end. With 16 points the step is 22.5 degrees.
std::vector<LocalPoint> ellipse(double cx, double cy, double rx, double ry, int n) {
    std::vector<LocalPoint> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

// Takes dx off the left and right and dy off the bottom and top. Callers test the remaining size
// where it matters, as lotBuilding does.
BlockArea inset(const BlockArea& box, double dx, double dy) {
    return {box.x0 + dx, box.y0 + dy, box.x1 - dx, box.y1 - dy};
}

// Extra points along the walls of a closed ring, on the walls themselves.
std::vector<LocalPoint> subdivided(const std::vector<LocalPoint>& ring, double step) {
    // A step of 0 or less returns the ring as it is; the small package builds its maker with a
    // step of 0.
    if (step <= 0.0) return ring;
    std::vector<LocalPoint> out;
    for (size_t i = 0; i < ring.size(); ++i) {
        const LocalPoint a = ring[i];
        const LocalPoint b = ring[(i + 1) % ring.size()];
        // Each wall, from a point to the next one and wrapping back to the first, is cut into
        // ceil(length / step) equal pieces, at least one. A 12 m wall with step 5 gets 3 pieces,
        // with points at 0, 4 and 8 m. The wall's end is the next wall's start, so no point
        // repeats.
        const int pieces =
            std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step)));
        for (int k = 0; k < pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

size_t pointsOf(const QldFeature& f) {
    size_t n = 0;
    for (const QldRing& r : f.rings) n += r.points.size();
    return n;
}

}  // namespace

BuildingMaker::BuildingMaker(const CityFrame& frame, SplitMix64& random, NamePool& names,
                             int lotsPerSide, double fill, double wallStep)
    : frame_(frame),
      random_(random),
      names_(names),
      lotsPerSide_(lotsPerSide),
      fill_(fill),
      wallStep_(wallStep) {}

void BuildingMaker::fillBlock(const BlockArea& area, BlockKind kind, BuildingOutput* out) {
    const double w = area.x1 - area.x0;
    const double h = area.y1 - area.y0;
    if (w < 12.0 || h < 12.0) return;
    // This draw happens before the industrial branch too, so every call spends it. It gives
    // residential blocks over 40 m each way a 4 % chance of a courtyard block, and commercial and
    // retail blocks a 5.5 % chance of a tower.
    const double r = random_.unit();

    if (kind == BlockKind::Industrial) {
        // One or two halls.
        const bool two = w > 50.0 && random_.unit() < 0.6;
        // A second hall needs a block over 50 m wide and a further draw under 0.6. Each hall takes
        // an equal share of the width, then 4 m is taken off every side.
        const int halls = two ? 2 : 1;
        for (int i = 0; i < halls; ++i) {
            const double left = area.x0 + w * i / halls;
            const BlockArea hall = inset({left, area.y0, left + w / halls, area.y1}, 4.0, 4.0);
            Building b;
            b.type = random_.unit() < 0.5 ? "industrial" : "warehouse";
            b.rings.push_back(random_.unit() < 0.5 ? rectangle(hall) : footprint(hall));
            decideHeight(&b);
            emit(b, out);
        }
        return;
    }
    if (r < 0.04 && w > 40.0 && h > 40.0 && kind == BlockKind::Residential) {
        // A perimeter block around a courtyard.
        Building b;
        b.type = "apartments";
        // The wing depth is 30 % of the shorter side, at most 16 m; a 50 m block gets 15 m wings.
        const double depth = std::min(16.0, 0.3 * std::min(w, h));
        b.rings.push_back(rectangle(inset(area, 1.0, 1.0)));
        std::vector<LocalPoint> yard = rectangle(inset(area, 1.0 + depth, 1.0 + depth));
        // rectangle always returns the same order, so the yard is reversed to make the hole run
        // the other way round from the outer ring.
        std::reverse(yard.begin(), yard.end());
        b.rings.push_back(yard);
        decideHeight(&b);
        emit(b, out);
        return;
    }
    if (r < 0.055 && kind != BlockKind::Residential) {
        // A round tower.
        Building b;
        b.type = "office";
        // The radius is 28 % of the shorter side. The top part is the circle's bounding square
        // inset by 60 % of the radius on each side, which leaves a square 0.8 radius wide, rising
        // 8 to 30 m above the tower's measured height.
        const double radius = 0.28 * std::min(w, h);
        b.rings.push_back(
            ellipse((area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2, radius, radius, 16));
        b.source = 0;
        b.height = roundTenth(random_.uniform(60.0, 150.0));
        emit(b, out);
        const BlockArea top =
            inset({(area.x0 + area.x1) / 2 - radius, (area.y0 + area.y1) / 2 - radius,
                   (area.x0 + area.x1) / 2 + radius, (area.y0 + area.y1) / 2 + radius},
                  0.6 * radius, 0.6 * radius);
        emitPart(b, top, b.height + roundTenth(random_.uniform(8.0, 30.0)), out);
        return;
    }

    const int n = lotsPerSide_;
    const double lw = w / n;
    const double lh = h / n;
    for (int b = 0; b < n; ++b) {
        for (int a = 0; a < n; ++a) {
            // Only the outer ring of lots is built on: with lotsPerSide 6 that is 20 of 36 lots,
            // and with 2 it is every lot.
            if (a != 0 && a != n - 1 && b != 0 && b != n - 1) continue;  // the yard
            if (random_.unit() >= fill_) continue;
            const BlockArea lot{area.x0 + a * lw, area.y0 + b * lh, area.x0 + (a + 1) * lw,
                                area.y0 + (b + 1) * lh};
            lotBuilding(lot, kind, out);
        }
    }
}

void BuildingMaker::lotBuilding(const BlockArea& lot, BlockKind kind, BuildingOutput* out) {
    // Each lot is set back 1.2 to 3 m, with separate draws for x and y. A site left narrower than
    // 5 m either way stays empty.
    const BlockArea site = inset(lot, random_.uniform(1.2, 3.0), random_.uniform(1.2, 3.0));
    if (site.x1 - site.x0 < 5.0 || site.y1 - site.y0 < 5.0) return;

    Building b;
    const double t = random_.unit();
    switch (kind) {
        case BlockKind::Residential:
            // The thresholds are cumulative: 2 % church, 1 % school, 1.5 % carport roof, 40.5 %
            // house, 33 % apartments, 17 % residential and 5 % garage.
            b.type = t < 0.02    ? "church"
                     : t < 0.03  ? "school"
                     : t < 0.045 ? "roof"
                     : t < 0.45  ? "house"
                     : t < 0.78  ? "apartments"
                     : t < 0.95  ? "residential"
                                 : "garage";
            break;
        case BlockKind::Commercial:
            b.type = t < 0.4 ? "commercial" : t < 0.75 ? "office" : "retail";
            break;
        case BlockKind::Retail:
            b.type = t < 0.6 ? "retail" : t < 0.9 ? "commercial" : "yes";
            break;
        case BlockKind::Industrial:
            b.type = "industrial";
            break;
    }
    if (b.type == "church") {
        // A church takes its whole site and a measured height of 18 to 35 m. Its square spire has
        // a side of 30 % of the shorter site side, stands 1 m from the west wall and rises 20 to
        // 40 m above the roof.
        b.name = std::string("St. ") + kSaints[random_.below(std::size(kSaints))];
        b.rings.push_back(rectangle(site));
        b.source = 0;
        b.height = roundTenth(random_.uniform(18.0, 35.0));
        emit(b, out);
        // The spire over the west end.
        const double side = 0.3 * std::min(site.x1 - site.x0, site.y1 - site.y0);
        const double cy = (site.y0 + site.y1) / 2;
        emitPart(b, {site.x0 + 1.0, cy - side / 2, site.x0 + 1.0 + side, cy + side / 2},
                 b.height + roundTenth(random_.uniform(20.0, 40.0)), out);
        return;
    }
    // Schools get a generated name but then take the common footprint and height path below.
    if (b.type == "school") b.name = names_.take() + "schule";
    if (b.type == "roof") {
        // A carport: a roof on posts.
        b.rings.push_back(
            rectangle(inset(site, 0.3 * (site.x1 - site.x0), 0.3 * (site.y1 - site.y0))));
        // The carport keeps the middle 40 % of the site in each direction, and its minimum height
        // of 2.2 m is written by emit as ";min=2.2".
        b.source = 0;
        b.height = roundTenth(random_.uniform(3.0, 5.0));
        b.minHeight = 2.2;
        emit(b, out);
        return;
    }
    b.rings.push_back(footprint(site));
    decideHeight(&b);
    emit(b, out);
    // Source 3 leaves the height at 0, so only buildings with a stated or derived height of at
    // least 10 m can get the 4 % chance of a roof storey. The storey covers the middle 40 % of the
    // site and is 3 to 12 m higher.
    if (b.height >= 10.0 && random_.unit() < 0.04) {
        emitPart(b, inset(site, 0.3 * (site.x1 - site.x0), 0.3 * (site.y1 - site.y0)),
                 b.height + roundTenth(random_.uniform(3.0, 12.0)), out);
    }
}

// One draw picks the source. Under 0.45, and always for garages, the height is measured from the
// type's range. Under 0.70 it comes from levels: an apartments draw of 20 m gives 6 levels and 18
// m. Under 0.85 it is the middle of the range, 19 m for apartments. Otherwise no height is known.
void BuildingMaker::decideHeight(Building* b) {
    const TypeHeights& range = heightsOf(b->type);
    const double r = random_.unit();
    if (b->type == "garage" || r < 0.45) {
        b->source = 0;
        b->height = roundTenth(random_.uniform(range.low, range.high));
    } else if (r < 0.70) {
        b->source = 1;
        // The division truncates, and the floor of 1 keeps at least one level.
        b->levels = std::max(1, static_cast<int>(random_.uniform(range.low, range.high) / 3.0));
        b->height = 3.0 * b->levels;
    } else if (r < 0.85) {
        b->source = 2;
        b->height = roundTenth((range.low + range.high) / 2.0);
    } else {
        b->source = 3;
        b->height = 0.0;
    }
}

std::vector<LocalPoint> BuildingMaker::footprint(const BlockArea& lot) {
    const double r = random_.unit();
    std::vector<LocalPoint> unit;
    // The shapes are a plain rectangle (40 %), an L with a corner notch of 35 to 55 % each way (25
    // %), a U notched 20 to 40 % wide and 20 to 35 % deep into one long side (20 %), and an
    // octagon with corners cut by 10 to 20 % (15 %).
    if (r < 0.40) {
        unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    } else if (r < 0.65) {
        const double fx = random_.uniform(0.35, 0.55);
        const double fy = random_.uniform(0.35, 0.55);
        unit = {{0, 0}, {1, 0}, {1, 1 - fy}, {1 - fx, 1 - fy}, {1 - fx, 1}, {0, 1}};
    } else if (r < 0.85) {
        const double half = random_.uniform(0.1, 0.2);
        const double depth = random_.uniform(0.2, 0.35);
        unit = {{0, 0},
                {1, 0},
                {1, 1},
                {0.5 + half, 1},
                {0.5 + half, 1 - depth},
                {0.5 - half, 1 - depth},
                {0.5 - half, 1},
                {0, 1}};
    } else {
        const double c = random_.uniform(0.1, 0.2);
        unit = {{c, 0}, {1 - c, 0}, {1, c}, {1, 1 - c}, {1 - c, 1}, {c, 1}, {0, 1 - c}, {0, c}};
    }
    // Turn the shape by mirroring; a mirrored outline runs the other way round, as outlines of
    // real data do in either direction.
    const bool flipX = random_.unit() < 0.5;
    const bool flipY = random_.unit() < 0.5;
    for (LocalPoint& p : unit) {
        if (flipX) p.x = 1.0 - p.x;
        if (flipY) p.y = 1.0 - p.y;
    }
    return mapped(unit, lot);
}

// A landmark is always measured (source 0), so its height appears in both files, and its outline
// is subdivided by emit like any other.
void BuildingMaker::addLandmark(const std::string& name, const std::string& type,
                                const std::vector<LocalPoint>& footprint, double height,
                                BuildingOutput* out) {
    Building b;
    b.name = name;
    b.type = type;
    b.rings.push_back(footprint);
    b.source = 0;
    b.height = height;
    emit(b, out);
}

// The source decides where the height appears. Sources 0 and 1 put it in both files, source 2 only
// in the 3D file, and source 3 in neither. For example, source 1 with 4 levels writes
// "ql-height-m:12.0" in both records and "ql3d1;src=1;levels=4" in the 3D one.
void BuildingMaker::emit(const Building& b, BuildingOutput* out) {
    QldFeature flat(b.name, {});
    flat.featureClass = b.type;
    // The first ring becomes the outer ring and every later one a hole, with walls subdivided
    // before the frame converts them.
    for (size_t i = 0; i < b.rings.size(); ++i) {
        flat.rings.push_back(
            frame_.ring(i == 0 ? kOuterRing : kHoleRing, subdivided(b.rings[i], wallStep_)));
    }
    // The copy is taken after the rings are added, so both records share one outline and one point
    // count.
    QldFeature solid = flat;
    if (b.source <= 1) flat.attribute = heightText(b.height);
    if (b.source <= 2) solid.attribute = heightText(b.height);
    solid.attributes3d = "ql3d1;src=" + std::to_string(b.source);
    if (b.levels > 0) solid.attributes3d += ";levels=" + std::to_string(b.levels);
    if (b.minHeight > 0.0) solid.attributes3d += ";min=" + metresText(b.minHeight);
    out->points += pointsOf(flat);
    out->points3d += pointsOf(solid);
    out->buildings.push_back(std::move(flat));
    out->buildings3d.push_back(std::move(solid));
}

// Parts go only to the 3D list and its point count. Their source is capped at 2, and their min is
// the base's height, so a spire starts where the roof ends. For example, a church of 24.0 m with a
// spire to 54.0 m writes "ql3d1;src=0;min=24.0;part=1".
void BuildingMaker::emitPart(const Building& base, const BlockArea& box, double top,
                             BuildingOutput* out) {
    QldFeature part(base.name, {frame_.ring(kOuterRing, rectangle(box))});
    part.featureClass = base.type;
    part.attribute = heightText(top);
    part.attributes3d = "ql3d1;src=" + std::to_string(std::min(base.source, 2)) +
                        ";min=" + metresText(base.height) + ";part=1";
    out->points3d += pointsOf(part);
    out->buildings3d.push_back(std::move(part));
    ++out->parts;
}

}  // namespace qltest
