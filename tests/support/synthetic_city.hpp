#pragma once

#include "ql/point.hpp"
#include "support/qld_writer.hpp"
#include "support/splitmix64.hpp"
#include "support/synthetic_buildings.hpp"
#include "support/synthetic_frame.hpp"
#include "support/synthetic_names.hpp"
#include "support/synthetic_package.hpp"

#include <cstddef>
#include <string>
#include <vector>

// The town behind a synthetic package, laid out in local metres around the cut-out's centre
// and turned into records:
//
//        +-------------------------------------------+  north edge
//        | M    |      |      |  R   |      |        |  M motorway, overpassed by main streets
//        | M  ---------+-------------+-------------- |  R railway: tunnel in the south, bridge
//        | M    |      |      |  R   |      |        |
//        | ~~~~~~~~~~~~~~~~~~ river ~~~~~~~~~~~~~~~~ |  main streets, M and R bridge it; other
//        | M    |      |      |  R   |      |        |  streets end at its banks
//        | M  ---------+===tunnel====+-------------- |
//        +-------------------------------------------+  south edge
//
// The blocks between the streets hold buildings, parks (one with a lake, one with a castle in
// a hole), a wood and meadows; the railway's blocks are railway land.

namespace qltest {

// The records of every file of a place package.
struct CityLayers {
    QldFeature origin;
    std::vector<QldFeature> land;
    std::vector<QldFeature> landuse;
    std::vector<QldFeature> roadnames;
    std::vector<QldFeature> roads;
    std::vector<QldFeature> water;
    std::vector<QldFeature> parks;
    std::vector<QldFeature> buildings;
    std::vector<QldFeature> places;
    std::vector<QldFeature> buildings3d;
    std::vector<QldFeature> roads3d;
    size_t bridges = 0;
    size_t tunnels = 0;
    size_t buildingParts = 0;
};

class SyntheticCity {
  public:
    // Throws std::invalid_argument when the centre is out of range.
    explicit SyntheticCity(const PackageOptions& options);

    const CityFrame& frame() const { return frame_; }
    const std::string& name() const { return name_; }

    // The ground height in metres: smooth hills with a valley along the river.
    double groundHeight(LocalPoint p) const;
    // Samples per side of the terrain grid.
    int terrainSamples() const;

    // The line a route of the kind takes through the town, in driving order.
    std::vector<LocalPoint> routeLine(RouteKind kind) const;

    // A name no other place of the town has.
    std::string takePlaceName() { return placeNames_.take(); }
    // A place record of class "neighbourhood" at the position (a route station).
    void addStationPlace(const std::string& name, ql::Point at);

    // Every record of the package; call once.
    CityLayers build();

  private:
    enum class Use {
        Buildings,
        Park,
        LakePark,
        CastlePark,
        Garden,
        Wood,
        Meadow,
        Grass,
        Playground,
        Cemetery,
        Railway,
        Empty
    };
    struct Block {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        Use use = Use::Buildings;
        BlockKind kind = BlockKind::Residential;
    };
    enum class Deck { Ground, Bridge, Tunnel };
    struct RoadLine {
        std::vector<LocalPoint> points;
        Deck deck = Deck::Ground;
    };

    double riverY(double x) const;
    double bankOffset(bool main) const;
    void planStreets();
    void planBlocks();
    std::vector<RoadLine> verticalStreet(double x, bool main) const;
    std::vector<RoadLine> horizontalStreet(size_t j) const;
    void addRoad(CityLayers& out, const std::string& name, const std::string& cls,
                 const RoadLine& line);
    void addStreet(CityLayers& out, const std::string& name, const std::string& cls,
                   const std::vector<RoadLine>& pieces);
    void buildRoads(CityLayers& out);
    void buildWater(CityLayers& out);
    void buildParks(CityLayers& out, BuildingMaker& maker, BuildingOutput* houses);
    void buildPlaces(CityLayers& out);
    void buildBlocks(CityLayers& out, BuildingMaker& maker, BuildingOutput* houses,
                     size_t pointBudget);

    PackageOptions options_;
    CityFrame frame_;
    SplitMix64 random_;
    NamePool placeNames_;
    NamePool streetNames_;
    std::string name_;
    double spacing_ = 0.0;
    double halfX_ = 0.0, halfY_ = 0.0;
    // River centre line: y = riverBase_ + riverAmplitude_ * sin(2 pi x / riverWave_ + phase).
    double riverBase_ = 0.0, riverAmplitude_ = 0.0, riverWave_ = 1.0, riverPhase_ = 0.0;
    double riverHalfWidth_ = 0.0;
    double bandLow_ = 0.0, bandHigh_ = 0.0;  // no east-west street between these
    double hillPhaseA_ = 0.0, hillPhaseB_ = 0.0, hillPhaseC_ = 0.0;
    std::vector<double> xs_;   // north-south streets, west to east
    std::vector<double> ys_;   // east-west streets, south to north
    size_t southStreets_ = 0;  // ys_[0 .. southStreets_) lie south of the river
    double motorwayX_ = 0.0;
    size_t railColumn_ = 0;  // the railway runs between xs_[railColumn_] and the next street
    double railX_ = 0.0;
    size_t tunnelStreet_ = 0;
    size_t tunnelFrom_ = 0;  // the tunnel runs from xs_[tunnelFrom_] to xs_[tunnelFrom_ + 2]
    size_t tramStreet_ = 0;
    std::vector<Block> blocks_;
    std::vector<RouteStation> stations_;
};

}  // namespace qltest
