/*
 * Generates a whole synthetic town package from a seed. The constructor checks the centre and sets
 * a cut-out of 1000 m each way, or 0.04995 degrees for a large package. It then draws a
 * sine-shaped river and hill phases and plans a street grid and its blocks. build fills CityLayers
 * in a fixed order: roads, water, parks, places, then building blocks. The order matters because
 * every step draws from the one SplitMix64 and because buildings get whatever point budget the
 * other 2D layers leave. routeLine traces route fixtures over the same grid, and groundHeight
 * gives hills with a valley along the river.
 */
#include "support/synthetic_city.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace qltest {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Half the cut-out of a large package: just inside the regional map's 0.1 degrees.
constexpr double kLargeHalfDegrees = 0.04995;
// Points of all 2D files of a large package together, just inside the regional map's budget
// of 1000000.
constexpr size_t kLargePointTarget = 940000;
// Per-file limits of the strict check, kept with a margin by the building filler.
constexpr size_t kRecordLimit = 145000;
constexpr size_t kPointLimit = 960000;
// Street space taken off each side of a block.
constexpr double kStreetSpace = 9.0;
// Distance of a dead end from the river, and of a bridge end.
constexpr double kDeadEndBank = 6.0;
constexpr double kBridgeBank = 12.0;
constexpr double kMotorwayBank = 15.0;
constexpr double kLinkDrop = 45.0;      // a motorway link leaves the motorway this far south
constexpr double kOverpassHalf = 18.0;  // of a main street over the motorway

// Columns 2, 6, 10 and so on are main streets, and isMainRow below marks rows 1, 5, 9 and so on.
bool isMainColumn(size_t i) {
    return i % 4 == 2;
}

bool isMainRow(size_t j) {
    return j % 4 == 1;
}

// Ranks run from 6 for motorway and trunk down to 0 for any class not listed, such as footway,
// rail or tram.
double rankOf(const std::string& cls) {
    if (cls == "motorway" || cls == "trunk") return 6.0;
    if (cls == "primary") return 5.0;
    if (cls == "secondary") return 4.0;
    if (cls == "tertiary") return 3.0;
    if (cls == "residential" || cls == "unclassified") return 2.0;
    if (cls == "living_street" || cls == "service" || cls == "motorway_link") return 1.0;
    return 0.0;
}

size_t pointsOf(const QldFeature& f) {
    size_t n = 0;
    for (const QldRing& r : f.rings) n += r.points.size();
    return n;
}

size_t pointsOf(const std::vector<QldFeature>& features) {
    size_t n = 0;
    for (const QldFeature& f : features) n += pointsOf(f);
    return n;
}

std::vector<LocalPoint> rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<LocalPoint> ellipse(double cx, double cy, double rx, double ry, int n) {
    std::vector<LocalPoint> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

// Shuffles from the back: position i-1 swaps with a draw from 0 to i-1, so the order depends only
// on the generator's state.
template <typename T>
void shuffle(std::vector<T>* items, SplitMix64& random) {
    for (size_t i = items->size(); i > 1; --i)
        std::swap((*items)[i - 1], (*items)[random.below(i)]);
}

}  // namespace

SyntheticCity::SyntheticCity(const PackageOptions& options)
    : options_(options),
      random_(options.seed),
      placeNames_(placeNames(random_)),
      streetNames_(streetNames(random_)) {
    const double lon = options.centreLon;
    const double lat = options.centreLat;
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 179.9 ||
        std::fabs(lat) > 80.0) {
        throw std::invalid_argument("synthetic package: centre out of range");
    }
    const bool large = options.size == PackageSize::Large;
    // The longitude half is capped at kLargeHalfDegrees. That cap only applies where a degree of
    // longitude is under 1000 / 0.04995, about 20 km, which happens near the 80-degree limit
    // checked above.
    const double halfLon =
        large ? kLargeHalfDegrees : std::min(1000.0 / metresPerDegreeLon(lat), kLargeHalfDegrees);
    const double halfLat = large ? kLargeHalfDegrees : 1000.0 / metresPerDegreeLat(lat);
    frame_ = CityFrame(lon - halfLon, lat - halfLat, lon + halfLon, lat + halfLat);
    halfX_ = frame_.halfX();
    halfY_ = frame_.halfY();
    spacing_ = large ? 120.0 : 160.0;
    name_ = placeNames_.take();

    riverAmplitude_ = large ? 150.0 : 60.0;
    riverHalfWidth_ = large ? 45.0 : 25.0;
    riverWave_ = (large ? 2600.0 : 900.0) * random_.uniform(0.8, 1.2);
    riverPhase_ = random_.uniform(0.0, 2.0 * kPi);
    riverBase_ = random_.uniform(-0.3, -0.12) * halfY_;
    // The band covers every position the river can take, plus its banks and a 15 m margin. Base
    // -300, amplitude 150 and half width 45 give -510 to -90. No east-west street is placed inside
    // it.
    bandLow_ = riverBase_ - riverAmplitude_ - riverHalfWidth_ - kMotorwayBank;
    bandHigh_ = riverBase_ + riverAmplitude_ + riverHalfWidth_ + kMotorwayBank;
    hillPhaseA_ = random_.uniform(0.0, 2.0 * kPi);
    hillPhaseB_ = random_.uniform(0.0, 2.0 * kPi);
    hillPhaseC_ = random_.uniform(0.0, 2.0 * kPi);

    // Streets are planned first because planBlocks reads xs_, ys_ and southStreets_.
    planStreets();
    planBlocks();
}

// The river's centre line is a sine wave riverWave_ metres long, reaching riverAmplitude_ either
// side of riverBase_.
double SyntheticCity::riverY(double x) const {
    return riverBase_ + riverAmplitude_ * std::sin(2.0 * kPi * x / riverWave_ + riverPhase_);
}

// Main streets bridge the river and stop 12 m beyond the bank, while others end 6 m before it.
// With the small half width of 25 that is 37 and 31 m from the centre line.
double SyntheticCity::bankOffset(bool main) const {
    return riverHalfWidth_ + (main ? kBridgeBank : kDeadEndBank);
}

// Hills of about 60 m carry waves of up to 16 m and 7 m and a rise of 3 m per km eastward. A
// trough up to 9 m deep follows the river: a point three half widths off the centre line gets d =
// 1 and loses 9/e, about 3.3 m.
double SyntheticCity::groundHeight(LocalPoint p) const {
    const double hills =
        60.0 + 16.0 * std::sin(p.x / 430.0 + hillPhaseA_) * std::cos(p.y / 510.0 + hillPhaseB_) +
        7.0 * std::sin((p.x + p.y) / 190.0 + hillPhaseC_) + 0.003 * p.x;
    const double d = (p.y - riverY(p.x)) / (3.0 * riverHalfWidth_);
    return hills - 9.0 * std::exp(-d * d);
}

int SyntheticCity::terrainSamples() const {
    return options_.size == PackageSize::Large ? 1024 : 129;
}

void SyntheticCity::planStreets() {
    // These offsets put the first street 0.9 to 1.1 spacings in from the west and south edges.
    const double offX = random_.uniform(0.9, 1.1);
    const double offY = random_.uniform(0.9, 1.1);
    for (size_t i = 0;; ++i) {
        const double x = -halfX_ + spacing_ * (offX + static_cast<double>(i));
        // Streets stop once they would come within half a spacing of the far edge.
        if (x > halfX_ - 0.5 * spacing_) break;
        xs_.push_back(x);
    }
    for (size_t j = 0;; ++j) {
        const double y = -halfY_ + spacing_ * (offY + static_cast<double>(j));
        if (y > halfY_ - 0.5 * spacing_) break;
        // Rows inside the band are dropped without a slot. ys_[0 .. southStreets_) therefore lie
        // south of the river and the rest north of it.
        if (y >= bandLow_ && y <= bandHigh_) continue;
        if (y < bandLow_) ++southStreets_;
        ys_.push_back(y);
    }
    // These checks guarantee at least eight columns and at least two rows on each side of the
    // river, which the indexing here, in buildParks and in routeLine relies on.
    if (xs_.size() < 8 || southStreets_ < 2 || ys_.size() < southStreets_ + 2) {
        throw std::logic_error("synthetic package: too few streets");
    }
    // The motorway runs 45 % of the way from the west edge to the first column.
    motorwayX_ = -halfX_ + 0.45 * (xs_[0] + halfX_);
    // With 12 columns, railColumn_ is 8, the rail runs midway between xs_[8] and xs_[9], and
    // planBlocks makes that column of blocks railway land.
    railColumn_ = xs_.size() * 2 / 3;
    railX_ = (xs_[railColumn_] + xs_[railColumn_ + 1]) / 2.0;
    tunnelStreet_ = 0;
    // The tunnel takes the first main row south of the river other than the last southern row, and
    // falls back to row 0 when none qualifies.
    for (size_t j = 0; j + 1 < southStreets_; ++j) {
        if (isMainRow(j)) {
            tunnelStreet_ = j;
            break;
        }
    }
    // The tunnel runs from this column to the column two further east, skipping one junction.
    // Having at least eight columns keeps tunnelFrom_ + 2 inside xs_.
    tunnelFrom_ = xs_.size() / 2 - 1;
    // The tram takes the first main row north of the river, or row southStreets_ when none
    // qualifies.
    tramStreet_ = southStreets_;
    for (size_t j = southStreets_; j < ys_.size(); ++j) {
        if (isMainRow(j)) {
            tramStreet_ = j;
            break;
        }
    }
}

void SyntheticCity::planBlocks() {
    // Blocks lie between neighbouring rows; the pair southStreets_ - 1 and southStreets_ spans the
    // river band and is skipped.
    for (size_t j = 0; j + 1 < ys_.size(); ++j) {
        if (j + 1 == southStreets_) continue;  // the river's band
        for (size_t i = 0; i + 1 < xs_.size(); ++i) {
            Block b;
            b.x0 = xs_[i];
            b.y0 = ys_[j];
            b.x1 = xs_[i + 1];
            b.y1 = ys_[j + 1];
            // Railway blocks stay out of the shuffled order and keep their use.
            b.use = i == railColumn_ ? Use::Railway : Use::Buildings;
            blocks_.push_back(b);
        }
    }
    std::vector<size_t> order;
    for (size_t k = 0; k < blocks_.size(); ++k) {
        if (blocks_[k].use != Use::Railway) order.push_back(k);
    }
    shuffle(&order, random_);
    // Every town has one of each kind of green; the rest is drawn.
    const Use kinds[] = {Use::LakePark, Use::CastlePark, Use::Garden,
                         Use::Wood,     Use::Meadow,     Use::Grass};
    // The first six shuffled blocks get one green use each without drawing a kind. Every later
    // block draws a use, green about 10 % of the time, and then a kind, even when the use is
    // green.
    for (size_t n = 0; n < order.size(); ++n) {
        Block& b = blocks_[order[n]];
        if (n < std::size(kinds)) {
            b.use = kinds[n];
            continue;
        }
        const double r = random_.unit();
        b.use = r < 0.05    ? (random_.unit() < 0.15 ? Use::LakePark : Use::Park)
                : r < 0.07  ? Use::Wood
                : r < 0.08  ? Use::Meadow
                : r < 0.09  ? Use::Grass
                : r < 0.095 ? Use::Playground
                : r < 0.10  ? Use::Cemetery
                            : Use::Buildings;
        const double k = random_.unit();
        b.kind = k < 0.75   ? BlockKind::Residential
                 : k < 0.85 ? BlockKind::Commercial
                 : k < 0.93 ? BlockKind::Retail
                            : BlockKind::Industrial;
    }
}

std::vector<SyntheticCity::RoadLine> SyntheticCity::verticalStreet(double x, bool main) const {
    // Every column gets a southern piece through each southern row and a northern piece through
    // each northern row. Only main columns also get a bridge; the others leave 2 × (half width +
    // 6) m without road, 62 m in a small package.
    const double bank = main ? bankOffset(true) : bankOffset(false);
    const double river = riverY(x);
    std::vector<RoadLine> pieces;
    RoadLine south;
    south.points.push_back({x, -halfY_});
    for (size_t j = 0; j < southStreets_; ++j) south.points.push_back({x, ys_[j]});
    south.points.push_back({x, river - bank});
    pieces.push_back(south);
    if (main) pieces.push_back({{{x, river - bank}, {x, river + bank}}, Deck::Bridge});
    RoadLine north;
    north.points.push_back({x, river + bank});
    for (size_t j = southStreets_; j < ys_.size(); ++j) north.points.push_back({x, ys_[j]});
    north.points.push_back({x, halfY_});
    pieces.push_back(north);
    return pieces;
}

std::vector<SyntheticCity::RoadLine> SyntheticCity::horizontalStreet(size_t j) const {
    const double y = ys_[j];
    // Main rows start at the west edge with a ground piece and a 36 m overpass centred on the
    // motorway. Other rows start at the first column, because current starts empty.
    const bool tunnel = j == tunnelStreet_;
    std::vector<RoadLine> pieces;
    RoadLine current;
    if (isMainRow(j)) {
        // Main streets start at the west edge and cross the motorway on an overpass.
        pieces.push_back({{{-halfX_, y}, {motorwayX_ - kOverpassHalf, y}}, Deck::Ground});
        pieces.push_back(
            {{{motorwayX_ - kOverpassHalf, y}, {motorwayX_ + kOverpassHalf, y}}, Deck::Bridge});
        current.points.push_back({motorwayX_ + kOverpassHalf, y});
    }
    for (size_t k = 0; k < xs_.size(); ++k) {
        // On the tunnel row the junction above the tunnel is left out. The ground line ends at the
        // tunnel mouth, restarts empty, and is begun again by junction tunnelFrom_ + 2.
        if (tunnel && k == tunnelFrom_ + 1) continue;  // no junction above the tunnel
        current.points.push_back({xs_[k], y});
        if (tunnel && k == tunnelFrom_) {
            pieces.push_back(current);
            pieces.push_back({{{xs_[k], y}, {xs_[k + 2], y}}, Deck::Tunnel});
            current.points.clear();
        }
    }
    current.points.push_back({halfX_, y});
    pieces.push_back(current);
    return pieces;
}

void SyntheticCity::addRoad(CityLayers& out, const std::string& name, const std::string& cls,
                            const RoadLine& line) {
    // Each line becomes a flat record and a 3D copy. Ground pieces get a layer only in 3D, while
    // bridges and tunnels write their attributes into both records and are counted, e.g.
    // "ql3d1;bridge=1;layer=1" twice.
    QldFeature flat(name, {frame_.ring(kOpenLine, line.points)});
    flat.featureClass = cls;
    flat.rank = rankOf(cls);
    QldFeature solid = flat;
    switch (line.deck) {
        case Deck::Ground:
            solid.attributes3d = "ql3d1;layer=0";
            break;
        case Deck::Bridge:
            flat.attributes3d = solid.attributes3d = "ql3d1;bridge=1;layer=1";
            ++out.bridges;
            break;
        case Deck::Tunnel:
            flat.attributes3d = solid.attributes3d = "ql3d1;tunnel=1;layer=-1";
            ++out.tunnels;
            break;
    }
    out.roads.push_back(std::move(flat));
    out.roads3d.push_back(std::move(solid));
}

void SyntheticCity::addStreet(CityLayers& out, const std::string& name, const std::string& cls,
                              const std::vector<RoadLine>& pieces) {
    // The roadnames record gathers every piece as one multi-line record, while roads gets one
    // record per piece.
    QldFeature label(name, {});
    label.featureClass = cls;
    label.rank = rankOf(cls);
    for (const RoadLine& piece : pieces) {
        addRoad(out, name, cls, piece);
        label.rings.push_back(frame_.ring(kOpenLine, piece.points));
    }
    out.roadnames.push_back(std::move(label));
}

void SyntheticCity::buildRoads(CityLayers& out) {
    const char* const mainClasses[] = {"primary", "secondary", "tertiary"};
    for (size_t i = 0; i < xs_.size(); ++i) {
        const bool main = isMainColumn(i);
        // Main columns cycle every four columns, so columns 2, 6 and 10 become primary, secondary
        // and tertiary. Only non-main columns draw a class.
        std::string cls = mainClasses[(i / 4) % 3];
        if (!main) {
            const double r = random_.unit();
            cls = r < 0.7    ? "residential"
                  : r < 0.82 ? "unclassified"
                  : r < 0.92 ? "living_street"
                             : "service";
        }
        addStreet(out, streetNames_.take(), cls, verticalStreet(xs_[i], main));
    }
    for (size_t j = 0; j < ys_.size(); ++j) {
        // Row 1, the first main row, is trunk. Later main rows follow (j / 4 + 1) % 3, so row 5 is
        // tertiary, row 9 primary and row 13 secondary.
        std::string cls = j == 1 ? "trunk" : mainClasses[(j / 4 + 1) % 3];
        if (!isMainRow(j)) {
            const double r = random_.unit();
            cls = r < 0.75 ? "residential" : r < 0.9 ? "unclassified" : "living_street";
        }
        addStreet(out, streetNames_.take(), cls, horizontalStreet(j));
    }

    // The motorway along the west edge, with a link up to every main street.
    std::vector<RoadLine> motorway;
    // The river and bank are taken at the motorway's x, where its bridge begins and ends.
    const double river = riverY(motorwayX_);
    const double bank = riverHalfWidth_ + kMotorwayBank;
    std::vector<double> linkRows;
    // A main row gets a link only if the link's foot, 45 m south of the row, is more than 5 m
    // inside the south edge. North of the river, the foot must also be more than 5 m beyond the
    // bridge's northern end.
    for (size_t j = 0; j < ys_.size(); ++j) {
        const double at = ys_[j] - kLinkDrop;
        if (!isMainRow(j) || at <= -halfY_ + 5.0) continue;
        if (j >= southStreets_ && at <= river + bank + 5.0) continue;
        linkRows.push_back(ys_[j]);
    }
    RoadLine part;
    part.points.push_back({motorwayX_, -halfY_});
    bool crossed = false;
    // cross closes the southern part at the bank, adds the bridge and opens the northern part. It
    // runs once: before the first link row north of the river's line here, or after the last link
    // when all lie south of it.
    const auto cross = [&] {
        part.points.push_back({motorwayX_, river - bank});
        motorway.push_back(part);
        motorway.push_back(
            {{{motorwayX_, river - bank}, {motorwayX_, river + bank}}, Deck::Bridge});
        part.points = {{motorwayX_, river + bank}};
        crossed = true;
    };
    // Each link foot is a point of the motorway, so every link starts on a junction of the
    // motorway line.
    for (double y : linkRows) {
        if (!crossed && y > river) cross();
        part.points.push_back({motorwayX_, y - kLinkDrop});
    }
    if (!crossed) cross();
    part.points.push_back({motorwayX_, halfY_});
    motorway.push_back(part);
    addStreet(out, "A 24", "motorway", motorway);
    for (double y : linkRows) {
        // Each link climbs to the east end of the row's overpass, which is where the main street's
        // ground line begins.
        addRoad(out, "", "motorway_link",
                {{{motorwayX_, y - kLinkDrop},
                  {motorwayX_ + 10.0, y - kLinkDrop + 20.0},
                  {motorwayX_ + kOverpassHalf, y}},
                 Deck::Ground});
    }

    // The railway: a tunnel in the south, a bridge over the river.
    const double railRiver = riverY(railX_);
    // The rail tunnel spans 25 % to 55 % of the way from the south edge to the band: with the edge
    // at -1000 and bandLow_ at -500, it runs from -875 to -725.
    const double tunnelSouth = -halfY_ + 0.25 * (bandLow_ + halfY_);
    const double tunnelNorth = -halfY_ + 0.55 * (bandLow_ + halfY_);
    const double railBank = riverHalfWidth_ + kMotorwayBank;
    const std::vector<RoadLine> railway = {
        {{{railX_, -halfY_}, {railX_, tunnelSouth}}, Deck::Ground},
        {{{railX_, tunnelSouth}, {railX_, tunnelNorth}}, Deck::Tunnel},
        {{{railX_, tunnelNorth}, {railX_, railRiver - railBank}}, Deck::Ground},
        {{{railX_, railRiver - railBank}, {railX_, railRiver + railBank}}, Deck::Bridge},
        {{{railX_, railRiver + railBank}, {railX_, halfY_}}, Deck::Ground},
    };
    for (const RoadLine& piece : railway) addRoad(out, "Stadtbahn", "rail", piece);

    // A tram along the first main street north of the river, on the street's own junctions.
    RoadLine tram;
    // The tram takes every junction of its street plus the east end, so it starts at the first
    // column rather than at the west edge.
    for (double x : xs_) tram.points.push_back({x, ys_[tramStreet_]});
    tram.points.push_back({halfX_, ys_[tramStreet_]});
    addRoad(out, "Linie 1", "tram", tram);

    // Never drawn: a platform beside the railway and a road under construction.
    const double platformY = ys_[tramStreet_] + 15.0;
    // Both lines start 15 m north of the tram street and run 0.7 spacings, which is 84 m in a
    // large package.
    addRoad(
        out, "", "platform",
        {{{railX_ + 6.0, platformY}, {railX_ + 6.0, platformY + 0.7 * spacing_}}, Deck::Ground});
    addRoad(
        out, "", "construction",
        {{{railX_ - 10.0, platformY}, {railX_ - 10.0, platformY + 0.7 * spacing_}}, Deck::Ground});

    // Paths along both banks.
    const size_t steps = static_cast<size_t>(std::ceil(2.0 * halfX_ / 40.0));
    // The bank lines get ceil(width / 40) pieces, so 2000 m gives 50 pieces and 51 points per
    // bank, each 3 m outside the water.
    RoadLine northBank;
    RoadLine southBank;
    for (size_t k = 0; k <= steps; ++k) {
        const double x = -halfX_ + 2.0 * halfX_ * static_cast<double>(k) / steps;
        northBank.points.push_back({x, riverY(x) + riverHalfWidth_ + 3.0});
        southBank.points.push_back({x, riverY(x) - riverHalfWidth_ - 3.0});
    }
    addRoad(out, "", "cycleway", northBank);
    addRoad(out, "", "path", southBank);

    // Paths through the green blocks, from junction to junction.
    bool firstWood = true;
    // Only the first wood in block order gets a bridleway, and only the first lake park gets
    // steps.
    bool firstLake = true;
    for (const Block& b : blocks_) {
        const double w = b.x1 - b.x0;
        const double h = b.y1 - b.y0;
        const double cx = (b.x0 + b.x1) / 2.0;
        const double cy = (b.y0 + b.y1) / 2.0;
        switch (b.use) {
            case Use::Park:
            case Use::LakePark:
            case Use::CastlePark:
            case Use::Garden:
                // The footway runs from corner to corner of the block, bending through a point
                // left of and above the centre.
                addRoad(
                    out, "", "footway",
                    {{{b.x0, b.y0}, {cx - 0.35 * w, cy + 0.35 * h}, {b.x1, b.y1}}, Deck::Ground});
                if (b.use == Use::LakePark && firstLake) {
                    addRoad(out, "", "steps",
                            {{{cx, b.y0 + 4.0}, {cx, b.y0 + 16.0}}, Deck::Ground});
                    firstLake = false;
                }
                break;
            case Use::Wood:
                addRoad(out, "", "track",
                        {{{b.x0, cy},
                          {b.x0 + 0.3 * w, cy + 5.0},
                          {b.x0 + 0.6 * w, cy - 4.0},
                          {b.x1, cy}},
                         Deck::Ground});
                if (firstWood) {
                    addRoad(out, "", "bridleway",
                            {{{cx, b.y0}, {cx + 6.0, cy}, {cx, b.y1}}, Deck::Ground});
                    firstWood = false;
                }
                break;
            default:
                break;
        }
    }
}

void SyntheticCity::buildWater(CityLayers& out) {
    // The river is one closed polygon: the north bank west to east, then the south bank east to
    // west, so the outline runs round without crossing itself. Points fall every 40 m in a large
    // package and every 20 m in a small one.
    const char* const rivers[] = {"Saale", "Mulde", "Elster", "Werra", "Ilm", "Unstrut"};
    const double step = options_.size == PackageSize::Large ? 40.0 : 20.0;
    const size_t steps = static_cast<size_t>(std::ceil(2.0 * halfX_ / step));
    std::vector<LocalPoint> banks;
    for (size_t k = 0; k <= steps; ++k) {
        const double x = -halfX_ + 2.0 * halfX_ * static_cast<double>(k) / steps;
        banks.push_back({x, riverY(x) + riverHalfWidth_});
    }
    // Counts k down from steps to 0; the post-decrement test lets an unsigned counter reach 0
    // without wrapping.
    for (size_t k = steps + 1; k-- > 0;) {
        const double x = -halfX_ + 2.0 * halfX_ * static_cast<double>(k) / steps;
        banks.push_back({x, riverY(x) - riverHalfWidth_});
    }
    QldFeature river(rivers[random_.below(std::size(rivers))], {frame_.ring(kOuterRing, banks)});
    river.featureClass = "river";
    out.water.push_back(river);

    // Only the first lake park in block order gets a name, an island and a stream; later lakes are
    // plain 28-point ellipses.
    bool first = true;
    for (const Block& b : blocks_) {
        if (b.use != Use::LakePark) continue;
        const double cx = (b.x0 + b.x1) / 2.0;
        const double cy = (b.y0 + b.y1) / 2.0;
        const double rx = 0.28 * (b.x1 - b.x0);
        const double ry = 0.24 * (b.y1 - b.y0);
        QldFeature lake(first ? "Schwanenteich" : "",
                        {frame_.ring(kOuterRing, ellipse(cx, cy, rx, ry, 28))});
        lake.featureClass = "lake";
        if (first) {
            // An island, and a stream running into the lake from the park's corner.
            std::vector<LocalPoint> island = ellipse(cx, cy, 0.3 * rx, 0.3 * ry, 10);
            // Reversed so the island hole runs the other way round from the lake's outline.
            std::reverse(island.begin(), island.end());
            lake.rings.push_back(frame_.ring(kHoleRing, island));
            // The stream starts 4 m inside the park's north-west corner and ends near the lake's
            // northern edge.
            QldFeature stream(
                "Mühlgraben",
                {frame_.ring(kOpenLine, {{b.x0 + kStreetSpace + 4.0, b.y1 - kStreetSpace - 4.0},
                                         {cx - 0.6 * rx, cy + ry + 6.0},
                                         {cx - 0.2 * rx, cy + 0.98 * ry}})});
            stream.featureClass = "stream";
            out.water.push_back(stream);
            first = false;
        }
        out.water.push_back(lake);
    }
}

// Green areas are inset by the same 9 m of street space as building areas. Blocks of any other use
// skip the push through continue.
void SyntheticCity::buildParks(CityLayers& out, BuildingMaker& maker, BuildingOutput* houses) {
    for (const Block& b : blocks_) {
        const double x0 = b.x0 + kStreetSpace;
        const double y0 = b.y0 + kStreetSpace;
        const double x1 = b.x1 - kStreetSpace;
        const double y1 = b.y1 - kStreetSpace;
        const double w = x1 - x0;
        const double h = y1 - y0;
        QldFeature park;
        switch (b.use) {
            case Use::Park:
            case Use::LakePark:
                park = QldFeature(placeNames_.take() + "park",
                                  {frame_.ring(kOuterRing, rectangle(x0, y0, x1, y1))});
                park.featureClass = "park";
                break;
            case Use::CastlePark: {
                // The castle stands in a hole of its park.
                const double hx0 = x0 + 0.3 * w, hy0 = y0 + 0.3 * h;
                const double hx1 = x1 - 0.3 * w, hy1 = y1 - 0.3 * h;
                std::vector<LocalPoint> hole = rectangle(hx0, hy0, hx1, hy1);
                std::reverse(hole.begin(), hole.end());
                park = QldFeature("Schlosspark",
                                  {frame_.ring(kOuterRing, rectangle(x0, y0, x1, y1), 7),
                                   frame_.ring(kHoleRing, hole, 7)});
                park.featureClass = "park";
                maker.addLandmark("Schloss", "palace",
                                  rectangle(hx0 + 3.0, hy0 + 3.0, hx1 - 3.0, hy1 - 3.0), 18.5,
                                  houses);
                break;
            }
            case Use::Garden: {
                // Two beds with a gap: one record, two polygons.
                const double gap = 3.0;
                const double mid = (x0 + x1) / 2.0;
                // The two beds leave a 6 m gap at the middle of the block.
                park =
                    QldFeature("", {frame_.ring(kOuterRing, rectangle(x0, y0, mid - gap, y1), 0),
                                    frame_.ring(kOuterRing, rectangle(mid + gap, y0, x1, y1), 1)});
                park.featureClass = "garden";
                break;
            }
            case Use::Wood: {
                // A ragged outline along the block's edges.
                std::vector<LocalPoint> edge;
                // Walks counterclockwise along the south, east, north and west sides with four
                // points each, 16 in all. Each point is set in by 0 to 6 m.
                const int perSide = 4;
                for (int side = 0; side < 4; ++side) {
                    for (int k = 0; k < perSide; ++k) {
                        const double t = static_cast<double>(k) / perSide;
                        const double in = random_.uniform(0.0, 6.0);
                        switch (side) {
                            case 0:
                                edge.push_back({x0 + t * w, y0 + in});
                                break;
                            case 1:
                                edge.push_back({x1 - in, y0 + t * h});
                                break;
                            case 2:
                                edge.push_back({x1 - t * w, y1 - in});
                                break;
                            default:
                                edge.push_back({x0 + in, y1 - t * h});
                                break;
                        }
                    }
                }
                park = QldFeature(placeNames_.take() + "er Forst", {frame_.ring(kOuterRing, edge)});
                park.featureClass = random_.unit() < 0.5 ? "wood" : "forest";
                break;
            }
            case Use::Meadow:
            case Use::Grass:
            case Use::Playground:
            case Use::Cemetery: {
                park = QldFeature("", {frame_.ring(kOuterRing, rectangle(x0, y0, x1, y1))});
                park.featureClass = b.use == Use::Meadow       ? "meadow"
                                    : b.use == Use::Grass      ? "grass"
                                    : b.use == Use::Playground ? "playground"
                                                               : "cemetery";
                break;
            }
            default:
                continue;
        }
        out.parks.push_back(std::move(park));
    }

    // A wetland on the south bank, between the second and third street.
    const double x0 = xs_[1] + kStreetSpace;
    // The wetland fills the space between columns 1 and 2, from 3 m above bandLow_ to 8 m short of
    // the south bank. The river never dips below riverBase_ - riverAmplitude_, so the bank line
    // stays at least 4 m north of the straight edge.
    const double x1 = xs_[2] - kStreetSpace;
    std::vector<LocalPoint> wet = {{x0, bandLow_ + 3.0}, {x1, bandLow_ + 3.0}};
    const size_t steps = static_cast<size_t>(std::ceil((x1 - x0) / 20.0));
    for (size_t k = 0; k <= steps; ++k) {
        const double x = x1 - (x1 - x0) * static_cast<double>(k) / steps;
        wet.push_back({x, riverY(x) - riverHalfWidth_ - 8.0});
    }
    QldFeature wetland("", {frame_.ring(kOuterRing, wet)});
    wetland.featureClass = "wetland";
    out.parks.push_back(std::move(wetland));
}

// Stations only become places if they are added before build, which is when buildPlaces reads
// stations_.
void SyntheticCity::addStationPlace(const std::string& name, ql::Point at) {
    stations_.push_back({name, at});
}

void SyntheticCity::buildPlaces(CityLayers& out) {
    const bool large = options_.size == PackageSize::Large;
    // Each place is a point record with its box collapsed onto the anchor and a sort key of 100
    // minus rank, so the city, at rank 100, gets key 0.
    const auto place = [&](const std::string& name, const char* cls, double rank, ql::Point at) {
        QldFeature f(name, {});
        f.featureClass = cls;
        f.rank = rank;
        f.anchor = at;
        f.box = QldBox{at.lon, at.lat, at.lon, at.lat};
        f.sortKey = static_cast<float>(100.0 - rank);
        out.places.push_back(std::move(f));
    };
    const auto somewhere = [&] {
        return frame_.geo(
            {random_.uniform(-0.9, 0.9) * halfX_, random_.uniform(-0.9, 0.9) * halfY_});
    };
    place(name_, "city", 100.0, frame_.geo({0.0, 0.0}));
    out.places.back().displayName = name_;
    for (int i = 0; i < (large ? 12 : 3); ++i) {
        place(placeNames_.take(), "suburb", std::round(random_.uniform(50.0, 60.0)), somewhere());
    }
    for (int i = 0; i < (large ? 60 : 6); ++i) {
        place(placeNames_.take(), "neighbourhood", std::round(random_.uniform(26.0, 40.0)),
              somewhere());
    }
    for (int i = 0; i < (large ? 40 : 2); ++i) {
        place(placeNames_.take(), random_.unit() < 0.5 ? "locality" : "hamlet",
              std::round(random_.uniform(5.0, 15.0)), somewhere());
    }
    for (const RouteStation& s : stations_) place(s.name, "neighbourhood", 25.0, s.at);
}

void SyntheticCity::buildBlocks(CityLayers& out, BuildingMaker& maker, BuildingOutput* houses,
                                size_t pointBudget) {
    // Only Buildings blocks are filled. Blocks skipped by the limits become Empty and later get
    // brownfield landuse.
    std::vector<size_t> order;
    for (size_t k = 0; k < blocks_.size(); ++k) {
        if (blocks_[k].use == Use::Buildings) order.push_back(k);
    }
    // Filled in random order, so that blocks left empty by the budget spread over the town.
    shuffle(&order, random_);
    for (size_t k : order) {
        Block& b = blocks_[k];
        // The limits are tested before each block, so the last block filled can take the totals
        // past them by up to one block's worth.
        if (houses->points >= pointBudget || houses->buildings.size() >= kRecordLimit ||
            houses->buildings3d.size() >= kRecordLimit || houses->points3d >= kPointLimit) {
            b.use = Use::Empty;
            continue;
        }
        maker.fillBlock(
            {b.x0 + kStreetSpace, b.y0 + kStreetSpace, b.x1 - kStreetSpace, b.y1 - kStreetSpace},
            b.kind, houses);
    }
    // Every block gets one landuse rectangle inset by 7 m, which is less than the 9 m taken off
    // for buildings and parks.
    for (const Block& b : blocks_) {
        const char* cls = "residential";
        switch (b.use) {
            case Use::Buildings:
                cls = b.kind == BlockKind::Residential  ? "residential"
                      : b.kind == BlockKind::Commercial ? "commercial"
                      : b.kind == BlockKind::Retail     ? "retail"
                                                        : "industrial";
                break;
            case Use::Park:
            case Use::LakePark:
            case Use::CastlePark:
            case Use::Playground:
                cls = "recreation_ground";
                break;
            case Use::Garden:
                cls = "allotments";
                break;
            case Use::Wood:
                cls = "forest";
                break;
            case Use::Meadow:
                cls = "meadow";
                break;
            case Use::Grass:
                cls = "grass";
                break;
            case Use::Cemetery:
                cls = "cemetery";
                break;
            case Use::Railway:
                cls = "railway";
                break;
            case Use::Empty:
                cls = "brownfield";
                break;
        }
        QldFeature area(
            "",
            {frame_.ring(kOuterRing, rectangle(b.x0 + 7.0, b.y0 + 7.0, b.x1 - 7.0, b.y1 - 7.0))});
        area.featureClass = cls;
        out.landuse.push_back(std::move(area));
    }
}

CityLayers SyntheticCity::build() {
    CityLayers out;
    const bool large = options_.size == PackageSize::Large;
    // The maker shares random_ and placeNames_, so its draws interleave with the city's own. Large
    // packages get 6 lots per side, 92 % fill and a wall point every 5 m; small ones get 2 lots,
    // 65 % fill and no extra wall points.
    BuildingMaker maker(frame_, random_, placeNames_, large ? 6 : 2, large ? 0.92 : 0.65,
                        large ? 5.0 : 0.0);
    BuildingOutput houses;

    const std::vector<LocalPoint> box = rectangle(-halfX_, -halfY_, halfX_, halfY_);
    out.origin = QldFeature(name_, {frame_.ring(kOuterRing, box)});
    out.origin.featureClass = "city";
    out.origin.rank = 1.0;
    QldFeature land("", {frame_.ring(kOuterRing, box)});
    land.featureClass = "land";
    out.land.push_back(std::move(land));

    buildRoads(out);
    buildWater(out);
    buildParks(out, maker, &houses);
    buildPlaces(out);

    // Every block gets one landuse rectangle.
    const size_t others = pointsOf(out.origin) + pointsOf(out.land) + pointsOf(out.roadnames) +
                          pointsOf(out.roads) + pointsOf(out.water) + pointsOf(out.parks) +
                          4 * blocks_.size();
    // Landuse is written after the buildings, so its four points per block are counted ahead of
    // time. With 300000 points elsewhere, a large package leaves 640000 for buildings, and a total
    // above the target leaves a budget of 0.
    const size_t target = large ? kLargePointTarget : 1000000;
    buildBlocks(out, maker, &houses, target > others ? target - others : 0);

    out.buildings = std::move(houses.buildings);
    out.buildings3d = std::move(houses.buildings3d);
    out.buildingParts = houses.parts;
    return out;
}

std::vector<LocalPoint> SyntheticCity::routeLine(RouteKind kind) const {
    std::vector<LocalPoint> line;
    switch (kind) {
        case RouteKind::Road: {
            // West along the last street south of the river, over the bridge of the main
            // street nearest the middle, then east along the first street north of it.
            const size_t n = xs_.size();
            // The bridge starts at column 2 and moves to any main column nearer the middle, up to
            // three columns before the end. With 12 columns the middle is 6, so column 6 beats
            // column 2.
            size_t bridge = 2;
            for (size_t i = 2; i + 3 <= n; ++i) {
                const double mid = static_cast<double>(n) / 2.0;
                if (isMainColumn(i) && std::fabs(static_cast<double>(i) - mid) <
                                           std::fabs(static_cast<double>(bridge) - mid)) {
                    bridge = i;
                }
            }
            const double south = ys_[southStreets_ - 1];
            const double north = ys_[southStreets_];
            const double x = xs_[bridge];
            for (size_t k = 1; k <= bridge; ++k) line.push_back({xs_[k], south});
            line.push_back({x, riverY(x) - bankOffset(true)});
            line.push_back({x, riverY(x) + bankOffset(true)});
            for (size_t k = bridge; k + 1 < n; ++k) line.push_back({xs_[k], north});
            break;
        }
        // These are the same six points as the railway pieces in buildRoads: the south edge, both
        // tunnel ends, both bridge ends and the north edge.
        case RouteKind::Rail: {
            const double river = riverY(railX_);
            const double bank = riverHalfWidth_ + kMotorwayBank;
            line = {{railX_, -halfY_},
                    {railX_, -halfY_ + 0.25 * (bandLow_ + halfY_)},
                    {railX_, -halfY_ + 0.55 * (bandLow_ + halfY_)},
                    {railX_, river - bank},
                    {railX_, river + bank},
                    {railX_, halfY_}};
            break;
        }
        // Gives 17 points in sixteenths along a straight diagonal from south-west to north-east.
        case RouteKind::Flight: {
            const LocalPoint from{-0.8 * halfX_, -0.75 * halfY_};
            const LocalPoint to{0.8 * halfX_, 0.7 * halfY_};
            for (int k = 0; k <= 16; ++k) {
                const double t = k / 16.0;
                line.push_back({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});
            }
            break;
        }
    }
    return line;
}

}  // namespace qltest
