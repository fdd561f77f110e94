#pragma once

#include "qlexample/clip.hpp"
#include "qlexample/geojson.hpp"
#include "qltest/qld_writer.hpp"

#include <cstddef>
#include <vector>

namespace qlexample {

// The parsed source files.
struct Sources {
    GeoFile hafenCityBuildings;
    GeoFile obstacles;
    GeoFile passable;
    GeoFile centerBuildings;
    GeoFile centerLanduse;
    GeoFile centerPois;
    GeoFile walkGraph;
};

// The package's layers as records, clipped to the box.
struct Layers {
    std::vector<qltest::QldFeature> roads;
    std::vector<qltest::QldFeature> roads3d;
    std::vector<qltest::QldFeature> roadnames;
    std::vector<qltest::QldFeature> water;
    std::vector<qltest::QldFeature> parks;
    std::vector<qltest::QldFeature> landuse;
    std::vector<qltest::QldFeature> buildings;
    std::vector<qltest::QldFeature> buildings3d;
    std::vector<qltest::QldFeature> places;
    size_t measuredHeights = 0;
};

// Streets and paths, their names, and the ground areas (water, green, landuse) with the named
// squares and waters as places.
void addRoadsAndAreas(const Sources& sources, const GeoBox& box, Layers* out);
// One outline per building, heights and attributes, named buildings as places.
void addBuildings(const Sources& sources, const GeoBox& box, Layers* out);
// Named points of interest.
void addPointPlaces(const GeoFile& pois, const GeoBox& box, Layers* out);

// Clipped polygons as rings of one record: each outer ring with its holes in one group.
std::vector<qltest::QldRing> polygonRings(const std::vector<Polygon>& polygons, const GeoBox& box);
// The area centroid of a ring (its mean point when it has no area).
ql::Point centroid(const Ring& ring);
// Adds a place record at a point, unless the point is not finite or lies outside the box: the
// area centroid of a self-intersecting outline can land anywhere, even off the earth.
void addPlace(const std::string& name, const std::string& featureClass, double rank, ql::Point at,
              const GeoBox& box, Layers* out);

}  // namespace qlexample
