#pragma once

#include "ql/point.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qlexample {

using Ring = std::vector<ql::Point>;
// An outer ring followed by its holes, as GeoJSON lists them.
using Polygon = std::vector<Ring>;

// One feature of a GeoJSON file with its properties as texts: strings as they are, numbers as
// JSON writes them, an array by its first element (the street graphs list classes that way);
// null values are left out. Rings keep the repeated closing position of the file.
struct GeoFeature {
    size_t index = 0;  // position in the file's feature list
    std::map<std::string, std::string, std::less<>> tags;
    std::vector<ql::Point> points;
    std::vector<std::vector<ql::Point>> lines;
    std::vector<Polygon> polygons;

    // The tag's text, or empty when it is absent.
    std::string tag(std::string_view key) const;
    // The OSM id as the sources write it ("way/37076924", "19728690"), or empty.
    std::string osmId() const;
    // "Objekt 12 (way/37076924)", for messages.
    std::string label() const;
};

struct GeoFile {
    std::string name;  // the file name, for messages
    std::vector<GeoFeature> features;
};

// Reads a FeatureCollection. A missing or malformed file, nesting deeper than
// ql::kJsonDepthLimit, a geometry that is not made of positions, or a position that is not
// finite or lies outside -180..180 / -90..90 fails with a message that names the file and the
// feature.
bool readGeoJson(const std::filesystem::path& path, GeoFile* out, std::string* error);
bool parseGeoJson(std::string_view text, const std::string& name, GeoFile* out, std::string* error);

}  // namespace qlexample
