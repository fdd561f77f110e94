// ql::Dataset::load (the lenient load) on one file, then every ring decoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.hpp"
#include "ql/dataset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = qlfuzz::scratch() / "layer.qld";
    qlfuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    ql::Dataset dataset;
    std::string error;
    if (!dataset.load(file.string(), &error)) {
        if (error.empty()) qlfuzz::fail("load failed without a message");
        return 0;
    }
    std::vector<ql::Point> points;
    for (const ql::RingRecord& ring : dataset.rings) dataset.decodeRing(ring, &points);
    for (const ql::CountryRecord& record : dataset.records) {
        // Every text offset a record holds must name a NUL-terminated text of the table.
        for (std::uint32_t offset : {record.name, record.featureClass, record.attributes3d}) {
            (void)std::string(dataset.str(offset));
        }
    }
    return 0;
}
