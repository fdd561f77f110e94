// ql::RegionalMap::load on a package folder written from the input (framing in fuzz_files.hpp).
// A map that loads has every layer's rings decodable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.hpp"
#include "ql/regional_map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = qlfuzz::scratch() / "package";
    qlfuzz::unframeFolder(data, size, folder);
    for (bool tileMap : {false, true}) {
        ql::RegionalMap map;
        std::string error;
        if (!map.load(folder.string(), &error, tileMap)) {
            if (error.empty()) qlfuzz::fail("load failed without a message");
            if (map.loaded) qlfuzz::fail("failed load left a loaded map");
            continue;
        }
        std::vector<ql::Point> points;
        for (const ql::Dataset& layer : map.layers) {
            for (const ql::RingRecord& ring : layer.rings) layer.decodeRing(ring, &points);
        }
    }
    return 0;
}
