#pragma once

#include <string>

#include "fuzz_files.hpp"
#include "ql/imported_route.hpp"

namespace qlfuzz {

// A loaded route's packed text restores the same route, and packs to the same text again.
inline void checkPackedRoundTrip(const ql::ImportedRoute& route) {
    if (!route.valid) fail("loaded route is not valid");
    ql::ImportedRoute again;
    std::string error;
    if (!again.loadPacked(route.packed, &error)) fail("packed route does not reload");
    if (again.packed != route.packed) fail("packed route reloads to another text");
    if (again.path.size() != route.path.size() || again.stationNames != route.stationNames) {
        fail("packed route reloads to another route");
    }
}

}  // namespace qlfuzz
