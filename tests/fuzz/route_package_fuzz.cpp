// ql::ImportedRoute::load on a route package folder written from the input (framing in
// fuzz_files.hpp; route.qld, stations.qld and quorlam3d.json count).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.hpp"
#include "route_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = qlfuzz::scratch() / "trip";
    qlfuzz::unframeFolder(data, size, folder);
    ql::ImportedRoute route;
    std::string error;
    if (!route.load((folder / "route.qld").string(), &error)) {
        if (error.empty()) qlfuzz::fail("load failed without a message");
        if (route.valid) qlfuzz::fail("failed load left a valid route");
        return 0;
    }
    qlfuzz::checkPackedRoundTrip(route);
    return 0;
}
