/*
 * Parses GeoJSON FeatureCollections into GeoFile. The text is checked for nesting depth and parsed
 * with nlohmann::json. Each feature's properties are flattened to text tags and its geometry read
 * into points, lines or polygons. Geometry helpers throw FeatureFault, which parseGeoJson catches
 * per feature and turns into a message with the file name and the feature label. `out` changes
 * only when the whole file was read.
 */
#include "qlexample/geojson.hpp"

#include "ql/json_depth.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace qlexample {

namespace {

using nlohmann::json;

// A fault of one feature, turned into a message naming file and feature by the reader.
struct FeatureFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Numbers and booleans come out as JSON writes them, e.g. 12.5 gives "12.5" and true gives "true".
// Arrays use their first element, recursively. Objects, null and empty arrays give empty text,
// which parseGeoJson drops.
std::string valueText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    if (value.is_array() && !value.empty()) return valueText(value.front());
    return {};
}

// Elements after the second, such as an altitude, are ignored.
ql::Point position(const json& value) {
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
        throw FeatureFault("Position ist kein Zahlenpaar");
    }
    const double lon = value[0].get<double>();
    const double lat = value[1].get<double>();
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180.0 ||
        std::fabs(lat) > 90.0) {
        throw FeatureFault("Koordinate ungueltig oder ausserhalb der Erde");
    }
    return {lon, lat};
}

// An empty list is accepted; every element must be a valid position.
std::vector<ql::Point> positions(const json& value) {
    if (!value.is_array()) throw FeatureFault("Positionsliste erwartet");
    std::vector<ql::Point> out;
    out.reserve(value.size());
    for (const json& p : value) out.push_back(position(p));
    return out;
}

// The number of rings and their lengths are not checked here.
Polygon polygon(const json& value) {
    if (!value.is_array()) throw FeatureFault("Ringliste erwartet");
    Polygon out;
    for (const json& ring : value) out.push_back(positions(ring));
    return out;
}

// A null geometry leaves the feature without shapes. MultiPoint replaces `points`; the other types
// append. Types not listed, such as GeometryCollection, are faults.
void readGeometry(const json& geometry, GeoFeature* f) {
    if (geometry.is_null()) return;
    if (!geometry.is_object()) throw FeatureFault("Geometrie ist kein Objekt");
    const auto type = geometry.find("type");
    const auto coordinates = geometry.find("coordinates");
    if (type == geometry.end() || !type->is_string() || coordinates == geometry.end()) {
        throw FeatureFault("Geometrie ohne Typ oder Koordinaten");
    }
    const std::string& kind = type->get_ref<const std::string&>();
    const json& c = *coordinates;
    if (kind == "Point") {
        f->points.push_back(position(c));
    } else if (kind == "MultiPoint") {
        f->points = positions(c);
    } else if (kind == "LineString") {
        f->lines.push_back(positions(c));
    } else if (kind == "MultiLineString") {
        if (!c.is_array()) throw FeatureFault("Linienliste erwartet");
        for (const json& line : c) f->lines.push_back(positions(line));
    } else if (kind == "Polygon") {
        f->polygons.push_back(polygon(c));
    } else if (kind == "MultiPolygon") {
        if (!c.is_array()) throw FeatureFault("Polygonliste erwartet");
        for (const json& p : c) f->polygons.push_back(polygon(p));
    } else {
        throw FeatureFault("unbekannter Geometrietyp " + kind);
    }
}

}  // namespace

// Since empty values are never stored, an empty result cannot tell an absent tag from an empty
// one.
std::string GeoFeature::tag(std::string_view key) const {
    const auto it = tags.find(key);
    return it == tags.end() ? std::string() : it->second;
}

// Keys are tried in the order "@id", "osm_id", "osmid"; the first non-empty one wins.
std::string GeoFeature::osmId() const {
    for (const char* key : {"@id", "osm_id", "osmid"}) {
        std::string id = tag(key);
        if (!id.empty()) return id;
    }
    return {};
}

// The index starts at 0, e.g. "Objekt 0 (way/37076924)".
std::string GeoFeature::label() const {
    std::string text = "Objekt " + std::to_string(index);
    const std::string id = osmId();
    if (!id.empty()) text += " (" + id + ")";
    return text;
}

bool parseGeoJson(std::string_view text, const std::string& name, GeoFile* out,
                  std::string* error) {
    const auto fail = [&](const std::string& message) {
        if (error) *error = name + ": " + message;
        return false;
    };
    // Checked on the text, before any tree exists: reading property values recurses per level.
    if (!ql::jsonDepthWithin(text)) {
        return fail("JSON zu tief verschachtelt (mehr als " + std::to_string(ql::kJsonDepthLimit) +
                    " Ebenen)");
    }
    json root;
    try {
        // A parse error reports the byte offset where parsing stopped.
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        return fail("kein gueltiges JSON (Byte " + std::to_string(e.byte) + ")");
    } catch (const json::out_of_range&) {
        // A number beyond double range, such as 1e999, never becomes a coordinate.
        return fail("kein gueltiges JSON (Zahl ausserhalb des Wertebereichs)");
    }
    // contains is checked before operator[], so the lookup never inserts a "type" key.
    const bool collection = root.is_object() && root.contains("type") && root["type"].is_string() &&
                            root["type"].get_ref<const std::string&>() == "FeatureCollection";
    if (!collection) return fail("keine FeatureCollection");
    const auto features = root.find("features");
    if (features == root.end() || !features->is_array()) return fail("keine Objektliste");

    GeoFile file;
    file.name = name;
    file.features.reserve(features->size());
    for (size_t i = 0; i < features->size(); ++i) {
        const json& item = (*features)[i];
        GeoFeature f;
        f.index = i;
        // Tags are not read yet, so this label has no id.
        if (!item.is_object()) return fail(f.label() + ": kein Objekt");
        if (const auto props = item.find("properties"); props != item.end() && props->is_object()) {
            // Values that turn into empty text are not stored.
            for (const auto& [key, value] : props->items()) {
                std::string v = valueText(value);
                if (!v.empty()) f.tags.emplace(key, std::move(v));
            }
        }
        try {
            const auto geometry = item.find("geometry");
            if (geometry != item.end()) readGeometry(*geometry, &f);
        } catch (const FeatureFault& fault) {
            // Tags are read before the geometry, so this label includes the OSM id when there is
            // one.
            return fail(f.label() + ": " + fault.what());
        }
        file.features.push_back(std::move(f));
    }
    *out = std::move(file);
    return true;
}

bool readGeoJson(const std::filesystem::path& path, GeoFile* out, std::string* error) {
    const std::string name = path.filename().string();
    // Binary mode reads the bytes unchanged; messages use only the file name, not the folder.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = name + ": Datei fehlt oder ist nicht lesbar";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() catches a read error; reaching the end of the file only sets eof.
    if (in.bad()) {
        if (error) *error = name + ": Datei nicht lesbar";
        return false;
    }
    return parseGeoJson(text, name, out, error);
}

}  // namespace qlexample
