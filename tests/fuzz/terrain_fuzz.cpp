// ql3d::Terrain::load on one terrain file. A terrain that loads answers height queries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.hpp"
#include "ql3d/terrain.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = qlfuzz::scratch() / "terrain.qlt";
    qlfuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    ql3d::Terrain terrain;
    std::string error;
    if (!terrain.load(file.string(), &error)) {
        if (error.empty()) qlfuzz::fail("load failed without a message");
        return 0;
    }
    // The product is taken in size_t so that a large grid cannot overflow int: 70000 × 70000 is
    // 4.9e9, beyond a 32-bit int.
    const std::size_t samples =
        static_cast<std::size_t>(terrain.cols) * static_cast<std::size_t>(terrain.rows);
    // Negative sizes are tested on their own, since cast to size_t they become huge. The queries
    // after this discard their results: a point at the origin, one far outside any grid, and a
    // radius of 100; they only have to return.
    if (terrain.cols < 0 || terrain.rows < 0 || terrain.heights.size() < samples) {
        qlfuzz::fail("loaded terrain has fewer heights than samples");
    }
    (void)terrain.heightOnMesh(0.0, 0.0);
    (void)terrain.heightBilinear(1e9, -1e9);
    (void)terrain.maxAround(0.0, 0.0, 100.0);
    return 0;
}
