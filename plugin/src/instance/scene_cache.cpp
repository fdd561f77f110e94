#include "scene_cache.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "exception_text.hpp"
#include "ql3d/package3d.hpp"

namespace {

namespace fs = std::filesystem;

// The identity of one file as the loader would meet it (links followed).
struct FileIdentity {
    std::string name;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch

    bool operator==(const FileIdentity&) const = default;
};

using Fingerprint = std::vector<FileIdentity>;

std::optional<FileIdentity> identityOf(const fs::path& file, std::string name) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{std::move(name), static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::int64_t>(status.st_size),
                        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                            status.st_mtim.tv_nsec};
}

// Every regular file directly in the folder, by name; nothing when the folder cannot be read.
std::optional<Fingerprint> filesIn(const fs::path& folder) {
    Fingerprint files;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (auto identity = identityOf(it->path(), name)) files.push_back(std::move(*identity));
    }
    if (error) return std::nullopt;
    std::sort(files.begin(), files.end(),
              [](const FileIdentity& a, const FileIdentity& b) { return a.name < b.name; });
    return files;
}

// What a scene was built from besides the package folder's own files: the folder of its 2D
// layers (a manifest may name another one) and the route file beside it that makes that map
// a tile map.
std::optional<Fingerprint> layerFiles(const fs::path& folder2d) {
    std::optional<Fingerprint> files = filesIn(folder2d);
    if (files) {
        const fs::path route = folder2d.parent_path() / "route.qld";
        files->push_back(identityOf(route, "../route.qld").value_or(FileIdentity{"../route.qld"}));
    }
    return files;
}

struct Entry {
    Fingerprint files;   // of the package folder
    fs::path folder2d;   // where the 2D layers came from
    Fingerprint layers;  // of folder2d
    std::weak_ptr<const ql3d::Scene3D> scene;
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, Entry> entries;  // by canonical package folder
    // One build at a time per folder, so clones made together share the first one's scene;
    // one small mutex per folder ever loaded.
    std::map<std::string, std::shared_ptr<std::mutex>> building;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// Load and build without the cache. A path through a link loop makes the file system throw:
// a load failure like any other.
SceneLoad loadAndBuild(const std::string& path) {
    SceneLoad result;
    auto package = std::make_shared<ql3d::Package3D>();
    try {
        result.packageLoaded = package->load(path, &result.message);
    } catch (...) {
        result.packageLoaded = false;
        result.message = exceptionText(std::current_exception());
    }
    if (!result.packageLoaded) return result;
    try {
        result.scene = ql3d::Scene3D::build(package, &result.message);
    } catch (...) {
        result.scene = nullptr;
        result.message = exceptionText(std::current_exception());
    }
    return result;
}

// The package folder as the loader picks it, made canonical; nothing when it has none.
std::optional<std::string> packageFolder(const std::string& path) {
    fs::path folder(path);
    if (folder.extension() == ".qld") folder = folder.parent_path();
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(folder, error);
    if (error || canonical.empty()) return std::nullopt;
    return canonical.string();
}

}  // namespace

SceneLoad sharedScene(const std::string& path) {
    const std::optional<std::string> folder = packageFolder(path);
    if (!folder) return loadAndBuild(path);
    Cache& shared = cache();
    std::shared_ptr<std::mutex> building;
    {
        std::lock_guard lock(shared.mutex);
        std::erase_if(shared.entries, [](const auto& entry) { return entry.second.scene.expired(); });
        std::shared_ptr<std::mutex>& slot = shared.building[*folder];
        if (!slot) slot = std::make_shared<std::mutex>();
        building = slot;
    }
    std::lock_guard buildLock(*building);

    const std::optional<Fingerprint> before = filesIn(*folder);
    if (!before) return loadAndBuild(path);
    std::optional<Entry> known;
    {
        std::lock_guard lock(shared.mutex);
        auto found = shared.entries.find(*folder);
        if (found != shared.entries.end()) known = found->second;
    }
    if (known && known->files == *before && layerFiles(known->folder2d) == known->layers) {
        if (auto scene = known->scene.lock()) return {std::move(scene), true, {}};
    }

    SceneLoad result = loadAndBuild(path);
    if (!result.scene) return result;
    const fs::path folder2d = fs::path(result.scene->package->origin.path).parent_path();
    const std::optional<Fingerprint> layers = layerFiles(folder2d);
    // A package that changed while it loaded is not kept: nobody could tell which state the
    // scene shows.
    if (layers && filesIn(*folder) == before) {
        std::lock_guard lock(shared.mutex);
        shared.entries[*folder] = Entry{*before, folder2d, *layers, result.scene};
    }
    return result;
}
