#pragma once

#include "ql/dataset.hpp"
#include "ql/view.hpp"

#include <array>
#include <string>

namespace ql {

// The 2D layers of one place package. The origin's single record is the map's cut-out; every
// layer lies inside it. Empty until a load succeeds; read-only after that, so a loaded map may
// be read from several threads.
struct RegionalMap {
    Dataset origin;
    Dataset land;                   // optional; closed rings only
    Dataset landuse;                // optional; closed rings only
    Dataset roadnames;              // optional; open lines only
    std::array<Dataset, 5> layers;  // roads, water, parks, buildings, places
    bool loaded = false;
    bool tileMap = false;

    // Reads and checks every layer file of the package folder; a tile map's cut-out may span up
    // to 180 by 170 degrees instead of 0.1. On failure the map is left empty and the error text
    // (may be null) holds the message.
    bool load(const std::string& folder, std::string* error, bool tileMap);

    // The origin record's bounding box; 0.0 when the map is not loaded.
    double minLon() const;
    double minLat() const;
    double maxLon() const;
    double maxLat() const;
    double centerLon() const;
    double centerLat() const;

    // Centres the view on the cut-out and zooms so that it fits the raster whole, or with
    // `cover` so that it fills the raster whole. `margin` is the share of the raster left free.
    // Projection, rotation, tilts and offsets stay as they are.
    void fitView(View* view, double margin, bool cover) const;
};

}  // namespace ql
