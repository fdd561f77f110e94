// ql::ImportedRoute::loadPacked on the input as text. A text that loads packs to a text that
// loads to the same route again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "route_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ql::ImportedRoute route;
    std::string error;
    if (!route.loadPacked(text, &error)) {
        if (error.empty()) qlfuzz::fail("packed text failed without a message");
        return 0;
    }
    qlfuzz::checkPackedRoundTrip(route);
    return 0;
}
