// ql::ImportedRoute::loadSnapshot on two file images: the input's first 4 bytes (little
// endian) give the size of the route image, the stations image is the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "route_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::size_t routeSize = 0;
    for (int k = 0; k < 4; ++k) routeSize |= std::size_t{data[k]} << (8 * k);
    routeSize = std::min(routeSize, size - 4);
    const std::vector<unsigned char> routeImage(data + 4, data + 4 + routeSize);
    const std::vector<unsigned char> stationsImage(data + 4 + routeSize, data + size);
    ql::ImportedRoute route;
    std::string error;
    if (!route.loadSnapshot(routeImage, stationsImage, &error)) {
        if (error.empty()) qlfuzz::fail("snapshot failed without a message");
        return 0;
    }
    qlfuzz::checkPackedRoundTrip(route);
    return 0;
}
