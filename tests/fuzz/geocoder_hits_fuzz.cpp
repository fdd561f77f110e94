// qlsearch::parseHits on the input as a geocoder reply. An accepted reply gives at most eight
// hits in the reply's order, each with a name, a valid point and a detail that ends in its
// coordinates; a refused one gives none.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.hpp"
#include "qlsearch/hits.hpp"
#include "qlsearch/text.hpp"

namespace {

constexpr const char* kSearched = "Köln";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::vector<qlsearch::Hit> hits;
    if (!qlsearch::parseHits(body, kSearched, &hits)) {
        if (!hits.empty()) qlfuzz::fail("refused reply with hits");
        return 0;
    }
    if (hits.size() > qlsearch::kMaxHits) qlfuzz::fail("more than eight hits");
    nlohmann::json reply;
    if (!qlsearch::parseNetworkJson(body, &reply)) qlfuzz::fail("accepted reply does not parse");
    const nlohmann::json& features = reply["features"];
    std::size_t next = 0;
    for (const qlsearch::Hit& hit : hits) {
        if (hit.name.empty()) qlfuzz::fail("hit without a name");
        if (hit.name != kSearched && hit.name != qlsearch::trimmed(hit.name))
            qlfuzz::fail("name not trimmed");
        double lon = 0.0;
        double lat = 0.0;
        if (!qlsearch::featurePoint(hit.feature, &lon, &lat)) qlfuzz::fail("hit without a point");
        char tail[96];
        std::snprintf(tail, sizeof tail, "%.4f, %.4f", lat, lon);
        if (!hit.detail.ends_with(tail)) qlfuzz::fail("detail does not end in the coordinates");
        // The feature is the reply's own, unchanged, and later than the one before.
        while (next < features.size() && features[next] != hit.feature) ++next;
        if (next == features.size()) qlfuzz::fail("hit not in the reply, or out of order");
        ++next;
    }
    return 0;
}
