#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qlsearch {

// One place of a geocoder reply.
struct Hit {
    nlohmann::json feature;  // the reply's GeoJSON feature, unchanged
    std::string name;        // never empty
    std::string detail;      // one line: address parts, then latitude and longitude
};

inline constexpr std::size_t kMaxHits = 8;
inline constexpr std::size_t kReplyLimit = 1048576;

// Parses JSON from the network: at most the reply limit, nested at most ql::kJsonDepthLimit
// deep, and without a NUL byte anywhere.
bool parseNetworkJson(std::string_view body, nlohmann::json* value);

// The hits of a Photon reply, in its order, at most 8; features that are not points with valid
// coordinates are skipped without using up a place. False when the reply is not a JSON object
// with a "features" array.
bool parseHits(std::string_view body, const std::string& searchText, std::vector<Hit>* hits);

// The point of a feature when it has a valid one.
bool featurePoint(const nlohmann::json& feature, double* lon, double* lat);

}  // namespace qlsearch
