#include "scene_cache.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "exception_text.hpp"
#include "ql3d/layers_folder.hpp"
#include "ql3d/manifest.hpp"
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

using Files = std::vector<FileIdentity>;

FileIdentity identityFrom(const struct stat& status, std::string name) {
    return FileIdentity{std::move(name), static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::int64_t>(status.st_size),
                        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                            status.st_mtim.tv_nsec};
}

std::optional<FileIdentity> identityOf(const fs::path& file, std::string name) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return identityFrom(status, std::move(name));
}

// Every regular file directly in the folder, by name; nothing when the folder cannot be read.
std::optional<Files> filesIn(const fs::path& folder) {
    Files files;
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

// Everything the loader reads of a package: the package folder's files, and the folder its 2D
// layers come from (a manifest may name another one, also through a link) with its files and
// the route file beside it that makes that map a tile map.
struct Fingerprint {
    Files packageFiles;
    fs::path layersFolder;  // canonical
    FileIdentity layersFolderItself;
    Files layerFiles;

    bool operator==(const Fingerprint&) const = default;
};

std::optional<Fingerprint> fingerprintOf(const fs::path& folder) {
    Fingerprint print;
    std::optional<Files> files = filesIn(folder);
    if (!files) return std::nullopt;
    print.packageFiles = std::move(*files);
    try {
        const std::string manifest =
            ql3d::readManifest(folder.string(), ql3d::kPackageManifestLimit);
        ql3d::LayersFolder layers;
        if (!ql3d::layersFolderOf(folder, manifest, &layers, nullptr)) return std::nullopt;
        print.layersFolder = std::move(layers.folder);
    } catch (const std::exception&) {  // a link loop, a folder that vanished meanwhile
        return std::nullopt;
    }
    struct stat status {};
    if (::stat(print.layersFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    print.layersFolderItself = FileIdentity{
        {}, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    files = filesIn(print.layersFolder);
    if (!files) return std::nullopt;
    print.layerFiles = std::move(*files);
    // The loader takes any entry of that name as the mark, a dangling link or a folder too, and
    // does not read it.
    fs::path last = print.layersFolder;
    while (!last.empty() && last.filename().empty()) last = last.parent_path();
    const fs::path route = last.parent_path() / "route.qld";
    print.layerFiles.push_back(::lstat(route.c_str(), &status) == 0
                                   ? identityFrom(status, "../route.qld")
                                   : FileIdentity{"../route.qld"});
    return print;
}

struct Entry {
    Fingerprint files;
    std::weak_ptr<const ql3d::Scene3D> scene;
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, Entry> entries;  // by canonical package folder
    // One build at a time per folder, so clones made together share the first one's scene;
    // one small mutex per folder ever loaded.
    std::map<std::string, std::shared_ptr<std::mutex>> building;
    std::function<void(SceneStep, const std::string&)> observer;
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

SceneLoad sharedScene(const std::string& path, SceneReuse reuse) {
    const std::optional<std::string> folder = packageFolder(path);
    if (!folder) return loadAndBuild(path);
    Cache& shared = cache();
    std::shared_ptr<std::mutex> building;
    std::function<void(SceneStep, const std::string&)> observer;
    {
        std::lock_guard lock(shared.mutex);
        std::erase_if(shared.entries, [](const auto& entry) { return entry.second.scene.expired(); });
        // Asked for the state on disk: the scene kept so far is served no more, whatever becomes
        // of this load.
        if (reuse == SceneReuse::fromDisk) shared.entries.erase(*folder);
        std::shared_ptr<std::mutex>& slot = shared.building[*folder];
        if (!slot) slot = std::make_shared<std::mutex>();
        building = slot;
        observer = shared.observer;
    }
    if (observer) observer(SceneStep::waiting, *folder);
    std::lock_guard buildLock(*building);
    if (observer) observer(SceneStep::building, *folder);

    // Taken before the load, so that a file replaced while the loader reads cannot pass for
    // one it has read.
    const std::optional<Fingerprint> before = fingerprintOf(*folder);
    if (!before) return loadAndBuild(path);
    if (reuse == SceneReuse::shared) {
        std::lock_guard lock(shared.mutex);
        auto found = shared.entries.find(*folder);
        if (found != shared.entries.end() && found->second.files == *before) {
            if (auto scene = found->second.scene.lock()) return {std::move(scene), true, {}};
        }
    }

    // Read through the folder the scene is kept under, not through the path: a link on the path
    // may point elsewhere by now. The separator keeps a folder named like a .qld file whole.
    SceneLoad result = loadAndBuild((fs::path(*folder) / "").string());
    if (!result.scene) return result;
    // A package that changed while it loaded is not kept: nobody could tell which state the
    // scene shows.
    const fs::path shown = fs::path(result.scene->package->origin.path).parent_path();
    if (shown == before->layersFolder && fingerprintOf(*folder) == before) {
        std::lock_guard lock(shared.mutex);
        shared.entries[*folder] = Entry{*before, result.scene};
    }
    return result;
}

void observeSceneSteps(std::function<void(SceneStep, const std::string& folder)> observer) {
    Cache& shared = cache();
    std::lock_guard lock(shared.mutex);
    shared.observer = std::move(observer);
}
