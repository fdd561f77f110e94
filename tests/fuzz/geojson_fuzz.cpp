// qlexample::parseGeoJson, the example tool's reader, on the input as a GeoJSON file. A refused
// file gives a message that names it and leaves the result alone; text nested deeper than the
// limit is always refused for its depth. An accepted file gives one feature per element of its
// list, in order, with positions on the earth and no empty tags.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_files.hpp"
#include "ql/json_depth.hpp"
#include "qlexample/geojson.hpp"

namespace {

constexpr const char* kName = "fuzz.geojson";

void checkPoints(const std::vector<ql::Point>& points) {
    for (const ql::Point& p : points) {
        if (!std::isfinite(p.lon) || !std::isfinite(p.lat) || std::fabs(p.lon) > 180.0 ||
            std::fabs(p.lat) > 90.0) {
            qlfuzz::fail("position off the earth");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qlexample::GeoFile file;
    file.name = "vorher";
    std::string error;
    if (!qlexample::parseGeoJson(text, kName, &file, &error)) {
        if (error.rfind(std::string(kName) + ": ", 0) != 0)
            qlfuzz::fail("message without the file");
        if (file.name != "vorher" || !file.features.empty())
            qlfuzz::fail("refused file changed the result");
        if (!ql::jsonDepthWithin(text) &&
            error != std::string(kName) + ": JSON zu tief verschachtelt (mehr als 64 Ebenen)") {
            qlfuzz::fail("deep file refused for another reason");
        }
        return 0;
    }
    if (!ql::jsonDepthWithin(text)) qlfuzz::fail("deep file accepted");
    if (file.name != kName) qlfuzz::fail("file name");
    const nlohmann::json root = nlohmann::json::parse(text.begin(), text.end());
    if (file.features.size() != root.at("features").size()) qlfuzz::fail("feature count");
    for (std::size_t i = 0; i < file.features.size(); ++i) {
        const qlexample::GeoFeature& f = file.features[i];
        if (f.index != i) qlfuzz::fail("feature index");
        for (const auto& [key, value] : f.tags)
            if (value.empty()) qlfuzz::fail("empty tag");
        checkPoints(f.points);
        for (const auto& line : f.lines) checkPoints(line);
        for (const auto& polygon : f.polygons)
            for (const auto& ring : polygon) checkPoints(ring);
    }
    return 0;
}
