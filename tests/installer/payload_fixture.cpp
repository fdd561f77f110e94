/*
 * Shared test helpers for the installer tests. They cover file reading and writing, modes and
 * sorted listings, a non-blocking folder lock, a marked test home, a fixture bundle tree with its
 * product record, packing that tree into installer resources, and hand-built resources and
 * manifests. packFixture chains makeBundleStage, fixtureProduct and the packer. writeResources and
 * manifestFor let a test write arbitrary archive bytes and manifest entries while the product
 * digest still matches the written archive. snapshot turns a tree into a comparable map.
 */
#include "installer/payload_fixture.hpp"

#include "qlinstall/digest.hpp"
#include "qlinstall/packer.hpp"
#include "qlinstall/system.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace qltest {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // Reads the whole file in binary mode so bytes come back unchanged; throws when the file
    // cannot be opened.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& file, const std::string& text) {
    // Creates missing parent folders and truncates any existing file; a failed flush throws.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

unsigned modeOf(const fs::path& item) {
    struct stat st;
    if (::lstat(item.c_str(), &st) != 0) throw std::runtime_error("lstat " + item.string());
    // lstat reports a link's own mode; the mask keeps permission, setuid, setgid and sticky bits.
    return st.st_mode & 07777;
}

std::vector<fs::path> itemsIn(const fs::path& folder) {
    std::vector<fs::path> items;
    for (const auto& e : fs::directory_iterator(folder)) items.push_back(e.path());
    // Sorted so the result does not depend on directory order.
    std::sort(items.begin(), items.end());
    return items;
}

proc::UniqueFd lockFolder(const fs::path& folder) {
    proc::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Non-blocking: if another descriptor holds the lock, the handle is reset and returned empty,
    // so callers can test whether the folder is free.
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
    return fd;
}

void makeTestHome(const fs::path& folder) {
    fs::create_directories(folder);
    writeText(folder / ".NIMBREL-INSTALLER-TEST-HOME", "");
}

// The variant goes into every file's contents, so two variants differ in each file. The plug-in
// and the tool are made executable, and label-fonts is a relative link to the sibling fonts
// folder.
void makeBundleStage(const fs::path& stage, const std::string& variant) {
    const fs::path contents = stage / "Quorlam3D" / "Quorlam3D.ofx.bundle" / "Contents";
    const fs::path plugin = contents / "Linux-x86-64" / "Quorlam3D.ofx";
    const fs::path app = contents / "Resources" / "tools" / "Quorlam3D-Orte";
    writeText(plugin, "plug-in " + variant);
    writeText(app, "#!/bin/sh\necho " + variant + "\n");
    fs::permissions(plugin, fs::perms(0755));
    fs::permissions(app, fs::perms(0755));
    writeText(contents / "Resources" / "fonts" / "Inter-Regular.ttf", "font " + variant);
    writeText(contents / "Resources" / "maps3d" / "Beispiel Ort ä" / "quorlam3d.json",
              "{\"variant\": \"" + variant + "\"}\n");
    fs::create_directory_symlink("fonts", contents / "Resources" / "label-fonts");
}

qlinstall::Product fixtureProduct() {
    qlinstall::Product p;
    p.id = "quorlam3d";
    p.name = "Quorlam 3D";
    p.version = "0.1";
    p.payloadRoot = "Quorlam3D";
    p.message = "Installiert Quorlam 3D.";
    return p;
}

void packFixture(const fs::path& work, const fs::path& resources, const std::string& variant) {
    // Staged under work/stage-<variant>; installer tests compare installs against this folder.
    const fs::path stage = work / ("stage-" + variant);
    makeBundleStage(stage, variant);
    qlinstall::packPayload(stage, fixtureProduct(), resources);
}

// Fills the product record from fixtureProduct with the digest of the archive just written. update
// then overrides top-level keys with productChanges, so a test can break or change a single field.
void writeResources(const fs::path& resources, const std::string& zip,
                    const nlohmann::json& manifest, const nlohmann::json& productChanges) {
    fs::create_directories(resources);
    writeText(resources / "payload.zip", zip);
    writeText(resources / "payload-manifest.json", manifest.dump(2));
    const qlinstall::Product p = fixtureProduct();
    nlohmann::json product = {{"id", p.id},
                              {"name", p.name},
                              {"version", p.version},
                              {"payloadRoot", p.payloadRoot},
                              {"payloadSHA256", qlinstall::sha256(resources / "payload.zip")},
                              {"message", p.message}};
    product.update(productChanges);
    writeText(resources / "product.json", product.dump(2));
}

nlohmann::json manifestFor(const std::map<std::string, std::string>& files,
                           const std::map<std::string, std::string>& links) {
    nlohmann::json manifest = {{"files", nlohmann::json::object()},
                               {"symlinks", nlohmann::json::object()}};
    for (const auto& [path, content] : files) {
        qlinstall::Sha256 hash;
        hash.update(content.data(), content.size());
        // Each entry records the hex SHA-256 and the byte size of the given content.
        manifest["files"][path] = {{"sha256", hash.hex()}, {"size", content.size()}};
    }
    for (const auto& [path, text] : links) manifest["symlinks"][path] = text;
    return manifest;
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> items;
    // A missing root gives an empty map; symlink_status also counts a dangling link as present.
    if (!fs::exists(fs::symlink_status(root))) return items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& p = it->path();
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) throw std::runtime_error("lstat " + p.string());
        // The raw st_mode is included, so permission or type differences alone make two snapshots
        // unequal. Keys are paths relative to root, and the root itself is not included.
        std::string value = std::to_string(st.st_mode);
        if (S_ISLNK(st.st_mode)) {
            value += " link " + fs::read_symlink(p).string();
        } else if (S_ISREG(st.st_mode)) {
            value += " file " + readText(p);
        } else if (S_ISDIR(st.st_mode)) {
            value += " folder";
        } else {
            value += " other";
        }
        items[p.lexically_relative(root).string()] = value;
    }
    return items;
}

}  // namespace qltest
