#pragma once

#include <cstdint>
#include <vector>

#include "gfx/image.hpp"
#include "ql/projector.hpp"
#include "ql/regional_map.hpp"
#include "ql/view.hpp"
#include "qltest/qld_writer.hpp"

// Tiny regional maps built in memory from .qld records, and the views and pixel probes the
// drawing tests share.
namespace drawtest {

struct Layers {
    std::vector<qltest::QldFeature> roads, water, parks, buildings, places;
    std::vector<qltest::QldFeature> land, landuse, roadnames;
};

inline ql::Dataset dataset(const std::vector<qltest::QldFeature>& features) {
    qltest::QldWriter writer;
    for (const qltest::QldFeature& f : features) writer.add(f);
    return writer.load();
}

// A loaded map whose cut-out is the box given.
inline ql::RegionalMap makeMap(double minLon, double minLat, double maxLon, double maxLat,
                               const Layers& layers, bool tileMap = false) {
    ql::RegionalMap map;
    map.origin = dataset({qltest::QldFeature(
        "Region", {qltest::outerRing(qltest::boxPoints(minLon, minLat, maxLon, maxLat))})});
    map.layers[0] = dataset(layers.roads);
    map.layers[1] = dataset(layers.water);
    map.layers[2] = dataset(layers.parks);
    map.layers[3] = dataset(layers.buildings);
    map.layers[4] = dataset(layers.places);
    map.land = dataset(layers.land);
    map.landuse = dataset(layers.landuse);
    map.roadnames = dataset(layers.roadnames);
    map.loaded = true;
    map.tileMap = tileMap;
    return map;
}

inline qltest::QldFeature area(const char* name, double minLon, double minLat, double maxLon,
                               double maxLat, const char* featureClass = "") {
    qltest::QldFeature f(name,
                         {qltest::outerRing(qltest::boxPoints(minLon, minLat, maxLon, maxLat))});
    f.featureClass = featureClass;
    return f;
}

inline qltest::QldFeature line(const char* name, std::vector<ql::Point> points,
                               const char* featureClass) {
    qltest::QldFeature f(name, {qltest::openLine(std::move(points))});
    f.featureClass = featureClass;
    return f;
}

// A plate carrée view of the given size with `ppd` pixels per degree around (lon, lat).
inline ql::View flatView(int width, int height, double ppd, double lon, double lat,
                         uint32_t projection = 0) {
    ql::View v;
    v.projection = projection;
    v.centerLon = lon;
    v.centerLat = lat;
    v.zoom = ppd * 360.0 / width;
    v.width = width;
    v.height = height;
    return v;
}

inline gfx::Image blankImage(int width, int height) {
    gfx::Image image;
    image.create(width, height);
    return image;
}

inline unsigned alpha(std::uint32_t pixel) {
    return pixel >> 24;
}
inline unsigned red(std::uint32_t pixel) {
    return (pixel >> 16) & 0xFF;
}
inline unsigned green(std::uint32_t pixel) {
    return (pixel >> 8) & 0xFF;
}
inline unsigned blue(std::uint32_t pixel) {
    return pixel & 0xFF;
}

// Pixels of column x whose alpha is at least half: the thickness of a horizontal line.
inline int columnInk(const gfx::Image& image, int x) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) n += alpha(image.pixel(x, y)) >= 128 ? 1 : 0;
    return n;
}

}  // namespace drawtest
