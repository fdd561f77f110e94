/*
 * Parses a geocoder reply in GeoJSON form into the hits the search list shows. parseNetworkJson
 * bounds and parses the raw body without throwing, and featurePoint pulls a valid longitude and
 * latitude from a Point feature. parseHits walks the features, keeping each original feature
 * together with a display name and a detail line of address parts and coordinates. The member and
 * textOf helpers let every lookup tolerate missing or mistyped fields.
 */
#include "qlsearch/hits.hpp"

#include <charconv>
#include <cmath>

#include "ql/json_depth.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {
namespace {

// "%.4f" with a point whatever the process locale says.
std::string fourDecimals(double value) {
    // Fixed notation with four digits after the point, so 52.52 becomes 52.5200.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, 4);
    return std::string(buffer, result.ptr);
}

// Gives null for a non-object or a missing key, so lookups on untrusted JSON never throw.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string textOf(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    return value ? QLText(*value) : std::string();
}

}  // namespace

// Size, NUL and nesting depth are checked before parsing. parse runs with exceptions off and marks
// bad input as discarded, which yields false.
bool parseNetworkJson(std::string_view body, nlohmann::json* value) {
    // The reader takes a NUL for the end of its input and would accept whatever follows; no
    // JSON text holds a raw one.
    if (body.size() > kReplyLimit || body.find('\0') != std::string_view::npos ||
        !ql::jsonDepthWithin(body))
        return false;
    *value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    return !value->is_discarded();
}

// Accepts only a Point whose first two coordinates are finite numbers within 180 and 90 in
// magnitude; further coordinates are ignored. For example, [13.4, 52.5] gives lon 13.4 and lat
// 52.5.
bool featurePoint(const nlohmann::json& feature, double* lon, double* lat) {
    const nlohmann::json* geometry = member(feature, "geometry");
    if (!geometry || !geometry->is_object()) return false;
    const nlohmann::json* type = member(*geometry, "type");
    const nlohmann::json* coordinates = member(*geometry, "coordinates");
    if (!type || *type != "Point" || !coordinates || !coordinates->is_array() ||
        coordinates->size() < 2 || !(*coordinates)[0].is_number() ||
        !(*coordinates)[1].is_number())
        return false;
    const double x = (*coordinates)[0].get<double>();
    const double y = (*coordinates)[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 180.0 || std::fabs(y) > 90.0)
        return false;
    *lon = x;
    *lat = y;
    return true;
}

// Clears hits first and returns true for any object reply with a features array, even when no
// feature qualifies. Skipped features don't count toward kMaxHits.
bool parseHits(std::string_view body, const std::string& searchText, std::vector<Hit>* hits) {
    hits->clear();
    nlohmann::json reply;
    if (!parseNetworkJson(body, &reply) || !reply.is_object()) return false;
    const nlohmann::json* features = member(reply, "features");
    if (!features || !features->is_array()) return false;
    static const nlohmann::json kNoProperties = nlohmann::json::object();
    for (const nlohmann::json& feature : *features) {
        if (hits->size() >= kMaxHits) break;
        double lon = 0.0;
        double lat = 0.0;
        if (!feature.is_object() || !featurePoint(feature, &lon, &lat)) continue;
        const nlohmann::json* found = member(feature, "properties");
        const nlohmann::json& properties = found && found->is_object() ? *found : kNoProperties;

        std::string name = textOf(properties, "name");
        // A nameless feature shows the search text instead.
        if (name.empty()) name = searchText;
        std::vector<std::string> parts;
        const std::string street = textOf(properties, "street");
        const std::string number = textOf(properties, "housenumber");
        if (!street.empty()) parts.push_back(number.empty() ? street : street + " " + number);
        // Parts that are empty, repeat the name or repeat an earlier part are dropped; with name
        // Berlin, a city and state of Berlin add nothing.
        for (const char* key : {"postcode", "city", "county", "state", "country"}) {
            std::string value = textOf(properties, key);
            if (value.empty() || value == name) continue;
            bool known = false;
            for (const std::string& part : parts) known = known || part == value;
            if (!known) parts.push_back(std::move(value));
        }
        std::string detail;
        for (const std::string& part : parts) detail += (detail.empty() ? "" : ", ") + part;
        // The separator appears only when address parts precede the coordinates, which are always
        // appended, latitude first.
        if (!parts.empty()) detail += " \xC2\xB7 ";
        detail += fourDecimals(lat) + ", " + fourDecimals(lon);
        hits->push_back(Hit{feature, std::move(name), std::move(detail)});
    }
    return true;
}

}  // namespace qlsearch
