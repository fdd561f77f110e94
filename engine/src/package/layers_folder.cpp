#include "ql3d/layers_folder.hpp"

#include "ql3d/manifest.hpp"

namespace ql3d {

namespace fs = std::filesystem;

bool layersFolderOf(const fs::path& dir, const std::string& manifest, LayersFolder* out,
                    std::string* err) {
    std::string base2d = ".";
    if (!manifest.empty()) manifestString(manifest, "base2d", &base2d);

    // base2d comes from a downloaded package: only a relative folder inside it is accepted.
    fs::path folder2d = dir;
    if (!fs::exists(fs::symlink_status(dir / "origin.qld")) && !base2d.empty()) {
        const fs::path rel(base2d);
        bool inside = rel.is_relative() && !rel.has_root_name();
        for (const fs::path& part : rel) inside = inside && part != "..";
        if (!inside) {
            if (err)
                *err = "2D-Ebenen nicht ladbar: base2d verweist ausserhalb des Pakets: " + base2d;
            return false;
        }
        folder2d = dir / rel;
    }
    folder2d = fs::weakly_canonical(folder2d);

    // A trailing separator leaves an empty last component; the folder's own name counts.
    fs::path last = folder2d;
    while (!last.empty() && last.filename().empty()) last = last.parent_path();
    out->tileMap = last.filename() == "basemap" &&
                   fs::exists(fs::symlink_status(last.parent_path() / "route.qld"));
    out->folder = std::move(folder2d);
    return true;
}

}  // namespace ql3d
