#pragma once

#include <cstdint>
#include <string>

#include "ql/dataset.hpp"
#include "ql/regional_map.hpp"
#include "ql3d/local_frame.hpp"
#include "ql3d/terrain.hpp"

namespace ql3d {

// A loaded place package: its 2D regional map plus terrain, the optional 3D layers and the
// local frame. Made once by load, then shared read-only by scene, routes and plug-in.
struct Package3D : ql::RegionalMap {
    Terrain terrain;          // bound to `frame`; a flat 2 x 2 grid at 0 m without terrain.qlt
    ql::Dataset buildings3d;  // empty when absent
    ql::Dataset roads3d;      // empty when absent
    LocalFrame frame;
    std::string folder;
    std::string name;
    std::string summary;
    std::int32_t manifestVersion = 0;
    bool productMatch = false;
    double halfX = 0.0;
    double halfY = 0.0;

    // Loads a package folder, or the folder of a .qld file inside it. On failure the package is
    // empty and err holds one German message. File-system errors while the folder is examined
    // pass to the caller.
    bool load(const std::string& path, std::string* err = nullptr);
};

}  // namespace ql3d
