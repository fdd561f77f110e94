// The strict check every place-package file passes before it is loaded. A file it accepts must
// also load and decode.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.hpp"
#include "ql/dataset.hpp"
#include "ql/regional_file_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = qlfuzz::scratch() / "layer.qld";
    qlfuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    std::string error;
    if (!ql::validateRegionalFile(file.string(), &error)) {
        if (error.empty()) qlfuzz::fail("check failed without a message");
        return 0;
    }
    ql::Dataset dataset;
    if (!dataset.load(file.string(), &error)) qlfuzz::fail("checked file does not load");
    std::vector<ql::Point> points;
    for (const ql::RingRecord& ring : dataset.rings) {
        dataset.decodeRing(ring, &points);
        if (points.size() != ring.pointCount) qlfuzz::fail("checked ring decodes short");
    }
    return 0;
}
