#include "qlinstall/payload.hpp"

#include "payload/unpack.hpp"
#include "qlinstall/checkpoint.hpp"
#include "qlinstall/digest.hpp"
#include "qlinstall/install.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/paths.hpp"
#include "qlinstall/system.hpp"
#include "system/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

// Copies the archive into the private folder and hashes the bytes it copies, so the archive
// that is unpacked is the one whose digest was checked.
std::string copyHashing(const fs::path& source, const fs::path& target) {
    const proc::UniqueFd in = openForReading(source);
    proc::UniqueFd out = createNew(target);
    Sha256 hash;
    readPieces(in, source, [&](const char* data, size_t size) {
        hash.update(data, size);
        writeAll(out, data, size, target);
    });
    closeChecked(out, target);
    return hash.hex();
}

bool isRealFolder(const fs::path& item) {
    struct stat st;
    return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The payload root and every folder on the way to it, and the bundle, are real folders.
bool payloadPresent(const fs::path& unpacked, const std::string& payloadRoot) {
    fs::path at = unpacked;
    for (const fs::path& part : fs::path(payloadRoot)) {
        if (part.empty() || part == ".") continue;
        at /= part;
        if (!isRealFolder(at)) return false;
    }
    return isRealFolder(at / kBundleName);
}

// A folder of this user that no one else may enter: the entry makes the run's folder itself.
bool isPrivateFolder(const fs::path& item) {
    struct stat st;
    return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

struct Walk {
    const PayloadManifest& manifest;
    std::string rootPath;
    std::set<std::string> files;
    std::set<std::string> links;

    void folder(const fs::path& dir) {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        const std::string parent = canonicalPath(dir);
        for (const std::string& name : names) item(dir / name, parent + "/" + name);
    }

    void item(const fs::path& url, const std::string& itemPath) {
        const std::string prefix = rootPath + "/";
        if (itemPath.rfind(prefix, 0) != 0) throw fail("Ungültiger Paketpfad.");
        const std::string rel = itemPath.substr(prefix.size());
        struct stat st;
        if (::lstat(url.c_str(), &st) != 0) throwSystemError("stat", url.string());
        if (!safeRelative(rel)) throw fail("Ungültiger Paketpfad.");
        if (S_ISLNK(st.st_mode)) {
            link(url, rel);
        } else if (S_ISREG(st.st_mode)) {
            file(url, rel, st);
        } else if (S_ISDIR(st.st_mode)) {
            folder(url);
        }
    }

    void link(const fs::path& url, const std::string& rel) {
        const auto listed = manifest.symlinks.find(rel);
        if (listed == manifest.symlinks.end()) throw fail("Ungültige Dateiverknüpfung im Paket.");
        const std::string text = fs::read_symlink(url).string();
        // A link inside the bundle must stay inside it: the bundle is moved on its own.
        const std::string bundlePrefix = std::string(kBundleName) + "/";
        const size_t floor = rel.rfind(bundlePrefix, 0) == 0 ? 1 : 0;
        // Resolved through the payload's own links, as the kernel will after the install: a
        // chain of "." links makes "dot/.." climb where its text does not.
        if (text != listed->second || !linkStaysInside(rel, text, floor) ||
            !linkResolvesInside(rootPath, rel, text, floor)) {
            throw fail("Ungültige Dateiverknüpfung im Paket.");
        }
        links.insert(rel);
    }

    void file(const fs::path& url, const std::string& rel, const struct stat& st) {
        const auto listed = manifest.files.find(rel);
        if (listed == manifest.files.end() || st.st_size < 0 ||
            static_cast<uint64_t>(st.st_size) != listed->second.size ||
            sha256(url) != listed->second.sha256) {
            throw fail("Die Paketprüfung ist fehlgeschlagen: " + rel);
        }
        files.insert(rel);
    }
};

template <typename Map>
std::set<std::string> keys(const Map& map) {
    std::set<std::string> result;
    for (const auto& entry : map) result.insert(entry.first);
    return result;
}

}  // namespace

fs::path verifyPayload(const Product& product, const fs::path& temp) {
    if (!safeRelative(product.payloadRoot)) throw fail("Ungültiger Paketpfad.");
    if (::mkdir(temp.c_str(), 0700) != 0 && !(errno == EEXIST && isPrivateFolder(temp))) {
        throwSystemError("mkdir", temp.string());
    }

    const fs::path archive = temp / "payload.zip";
    const std::string digest = copyHashing(resource() / "payload.zip", archive);
    checkpoint("verify.digest");
    if (digest != product.payloadSHA256) {
        throw fail("Das Installationspaket ist beschädigt. Bitte erneut vollständig entpacken.");
    }

    // Read first: the unpacking writes only listed files, each up to its listed size.
    const PayloadManifest manifest = decodeManifest(resource() / "payload-manifest.json");

    // Unpacked beside, not over, the installer's own files in the private folder.
    const fs::path unpacked = temp / "payload";
    if (::mkdir(unpacked.c_str(), 0700) != 0) throwSystemError("mkdir", unpacked.string());
    unpackZip(archive, unpacked, product.payloadRoot, manifest);

    if (!payloadPresent(unpacked, product.payloadRoot)) throw fail("Paketinhalt fehlt.");
    const fs::path root = unpacked / product.payloadRoot;

    // Finder's side files were never written; links and folders of such names are examined.
    Walk walk{manifest, canonicalPath(root), {}, {}};
    walk.folder(root);
    if (walk.files != keys(manifest.files) || walk.links != keys(manifest.symlinks)) {
        throw fail("Das Paket ist unvollständig.");
    }
    return root;
}

}  // namespace qlinstall
