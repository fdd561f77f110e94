// ql3d::parseStationText on the input as a station text, against a small places dataset.
// Accepted texts give 2 to 32 stations with a name and a position each.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "fuzz_files.hpp"
#include "ql/dataset.hpp"
#include "ql3d/route/station_text.hpp"
#include "qltest/qld_writer.hpp"

namespace {

// Built once, on the first call, from three cities written with the test writer and loaded back;
// every later input parses against this same dataset, so no run rebuilds it.
const ql::Dataset& places() {
    static const ql::Dataset dataset = [] {
        qltest::QldWriter writer;
        for (const auto& [name, lon, lat] :
             {std::tuple{"Berlin", 13.4, 52.5}, std::tuple{"Hamburg", 10.0, 53.55},
              std::tuple{"Sankt Pauli", 9.96, 53.55}}) {
            qltest::QldFeature place(name, {});
            // Each place is a feature of class "city" whose anchor holds its longitude and
            // latitude, giving the parser named points to look up.
            place.featureClass = "city";
            place.anchor = ql::Point{lon, lat};
            writer.add(place);
        }
        return writer.load();
    }();
    return dataset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ql3d::StationList stations;
    std::string message;
    if (!ql3d::parseStationText(text, places(), &stations, &message)) {
        if (message.empty()) qlfuzz::fail("refused without a message");
        return 0;
    }
    const std::size_t n = stations.names.size();
    // Names and positions are parallel lists, so both must hold the same count.
    if (n < 2 || n > 32 || stations.positions.size() != n) qlfuzz::fail("station count");
    for (std::size_t k = 0; k < n; ++k) {
        if (stations.names[k].empty()) qlfuzz::fail("station without a name");
        const ql::Point p = stations.positions[k];
        // The comparisons are negated so that NaN fails them too: fabs(NaN) <= 180.0 is false, so
        // a NaN longitude or latitude reaches the failure just as 200.0 would.
        if (!(std::fabs(p.lon) <= 180.0) || !(std::fabs(p.lat) <= 90.0)) {
            qlfuzz::fail("station position off the earth");
        }
    }
    return 0;
}
