#pragma once

#include <filesystem>
#include <string>

namespace ql3d {

// Where a package's 2D layers are read from.
struct LayersFolder {
    std::filesystem::path folder;  // canonical: links resolved
    bool tileMap = false;          // a route package's "basemap" beside its route.qld
};

// The 2D layers folder of the package folder `dir` with the manifest text `manifest` (empty
// when there is none): the folder itself when it holds origin.qld, else the folder the
// manifest's "base2d" names inside it. False with a German message when "base2d" points
// outside the package. File-system errors pass to the caller.
bool layersFolderOf(const std::filesystem::path& dir, const std::string& manifest,
                    LayersFolder* out, std::string* err);

}  // namespace ql3d
