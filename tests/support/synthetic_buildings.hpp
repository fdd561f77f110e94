#pragma once

#include "support/qld_writer.hpp"
#include "support/splitmix64.hpp"
#include "support/synthetic_frame.hpp"
#include "support/synthetic_names.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace qltest {

// The buildings of a synthetic package, written twice: buildings.qld with the type as class and
// a "ql-height-m:" text where a height is known, buildings3d.qld with "ql3d1;" attributes (src,
// levels, min, part) and extra part records (roof storeys, church spires).
struct BuildingOutput {
    std::vector<QldFeature> buildings;
    std::vector<QldFeature> buildings3d;
    size_t points = 0;    // points of `buildings`
    size_t points3d = 0;  // points of `buildings3d`
    size_t parts = 0;
};

enum class BlockKind { Residential, Commercial, Retail, Industrial };

// A block's inner area in local metres, the street space already taken off.
struct BlockArea {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

class BuildingMaker {
  public:
    // `lotsPerSide` lots along each side of a block, the outer ring of them built on with the
    // chance `fill`. With `wallStep` above 0, outlines get a point at least every `wallStep`
    // metres along their walls, as surveyed outlines that share walls with their neighbours do.
    BuildingMaker(const CityFrame& frame, SplitMix64& random, NamePool& names, int lotsPerSide,
                  double fill, double wallStep);

    void fillBlock(const BlockArea& area, BlockKind kind, BuildingOutput* out);
    // One building with a measured height, such as the castle standing in a park's hole.
    void addLandmark(const std::string& name, const std::string& type,
                     const std::vector<LocalPoint>& footprint, double height, BuildingOutput* out);

  private:
    struct Building {
        std::string name;
        std::string type;
        std::vector<std::vector<LocalPoint>> rings;  // outer ring, then holes
        int source = 3;                              // 0 measured .. 3 assumed
        double height = 0.0;
        int levels = 0;
        double minHeight = 0.0;
    };

    void lotBuilding(const BlockArea& lot, BlockKind kind, BuildingOutput* out);
    void decideHeight(Building* b);
    std::vector<LocalPoint> footprint(const BlockArea& lot);
    void emit(const Building& b, BuildingOutput* out);
    void emitPart(const Building& base, const BlockArea& box, double top, BuildingOutput* out);

    const CityFrame& frame_;
    SplitMix64& random_;
    NamePool& names_;
    int lotsPerSide_;
    double fill_;
    double wallStep_;
};

}  // namespace qltest
