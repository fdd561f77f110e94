// Zip entries through the installer's secure unpack and verification, into a scratch folder.
// The input is the archive; its manifest is made honestly from the archive's own entries (every
// file below the payload root with its size and digest, every link with its text), so that the
// verification goes on to the link checks. Oracles: nothing outside the run's private folder
// changes, the working folder is the same afterwards, the private folder holds only files,
// folders and links, and on success every link below the payload root resolves to an existing
// item inside it (inside the bundle for links in the bundle).

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <locale.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_files.hpp"
#include "qlinstall/digest.hpp"
#include "qlinstall/payload.hpp"
#include "qlinstall/records.hpp"
#include "qlinstall/system.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kRoot = "Quorlam3D/";

// The manifest the archive's entries call for, read as the installer reads names (UTF-8).
nlohmann::json honestManifest(std::string_view zip) {
    nlohmann::json files = nlohmann::json::object();
    nlohmann::json links = nlohmann::json::object();
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const locale_t saved = ::uselocale(utf8);
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, zip.data(), zip.size()) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) >= ARCHIVE_WARN) {
            const char* name = archive_entry_pathname(entry);
            if (name == nullptr || std::string_view(name).rfind(kRoot, 0) != 0) continue;
            const std::string rel = std::string(name).substr(kRoot.size());
            if (archive_entry_filetype(entry) == AE_IFLNK) {
                const char* text = archive_entry_symlink(entry);
                if (text != nullptr) links[rel] = text;
            } else if (archive_entry_filetype(entry) == AE_IFREG) {
                qlinstall::Sha256 hash;
                uint64_t length = 0;
                char buffer[65536];
                la_ssize_t n;
                while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0 && length < (1u << 22)) {
                    hash.update(buffer, static_cast<size_t>(n));
                    length += static_cast<uint64_t>(n);
                }
                files[rel] = {{"sha256", hash.hex()}, {"size", length}};
            }
        }
    }
    archive_read_free(a);
    ::uselocale(saved);
    ::freelocale(utf8);
    return {{"files", files}, {"symlinks", links}};
}

// Every item below the folder, with its type and size.
std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> items;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::file_status status = it->symlink_status();
        std::string value = std::to_string(static_cast<int>(status.type()));
        if (status.type() == fs::file_type::regular) value += " " + std::to_string(it->file_size());
        items[it->path().lexically_relative(folder).string()] = value;
    }
    return items;
}

std::string resolved(const fs::path& item) {
    std::unique_ptr<char, decltype(&std::free)> path(::realpath(item.c_str(), nullptr), &std::free);
    return path ? std::string(path.get()) : std::string();
}

void checkLinks(const fs::path& root) {
    const std::string inside = resolved(root) + "/";
    const std::string bundle = inside + "Quorlam3D.ofx.bundle";
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        if (!it->is_symlink()) continue;
        const std::string target = resolved(it->path());
        if (target.empty()) qlfuzz::fail("an accepted link leads nowhere");
        if (target.rfind(inside, 0) != 0) qlfuzz::fail("an accepted link leaves the payload root");
        const std::string rel = it->path().lexically_relative(root).string();
        if (rel.rfind("Quorlam3D.ofx.bundle/", 0) == 0 && target != bundle &&
            target.rfind(bundle + "/", 0) != 0) {
            qlfuzz::fail("an accepted link leaves the bundle");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view zip(reinterpret_cast<const char*>(data), size);
    const fs::path box = qlfuzz::scratch() / "box";
    const fs::path resources = box / "res";
    const fs::path run = box / "run";
    fs::remove_all(box);
    fs::create_directories(resources);
    qlfuzz::writeFile(resources / "payload.zip", zip);
    // A name that is no UTF-8 cannot be listed in a JSON manifest: it is written with U+FFFD in
    // its place, so the installer must refuse the entry as unlisted.
    qlfuzz::writeFile(resources / "payload-manifest.json",
                      honestManifest(zip).dump(-1, ' ', false,
                                               nlohmann::json::error_handler_t::replace));
    const nlohmann::json product = {{"id", "quorlam3d"},
                                    {"name", "Quorlam 3D"},
                                    {"version", "0"},
                                    {"payloadRoot", "Quorlam3D"},
                                    {"payloadSHA256", qlinstall::sha256(resources / "payload.zip")},
                                    {"message", ""}};
    qlfuzz::writeFile(resources / "product.json", product.dump());
    qlinstall::setResource(resources);

    const std::map<std::string, std::string> before = listing(qlfuzz::scratch());
    const fs::path cwd = fs::current_path();
    bool verified = false;
    fs::path root;
    try {
        root = qlinstall::verifyPayload(qlinstall::decodeProduct(resources / "product.json"), run);
        verified = true;
    } catch (const std::exception&) {
        // A refusal with its message.
    }
    if (fs::current_path() != cwd) qlfuzz::fail("the working folder changed");
    std::map<std::string, std::string> after = listing(qlfuzz::scratch());
    for (auto it = after.begin(); it != after.end();) {
        it = it->first.rfind("box/run", 0) == 0 ? after.erase(it) : std::next(it);
    }
    if (after != before) qlfuzz::fail("something outside the private folder changed");
    for (const auto& [path, type] : listing(run)) {
        const int t = std::atoi(type.c_str());
        if (t != static_cast<int>(fs::file_type::regular) &&
            t != static_cast<int>(fs::file_type::directory) &&
            t != static_cast<int>(fs::file_type::symlink)) {
            qlfuzz::fail("an item that is no file, folder or link");
        }
    }
    if (verified) checkLinks(root);
    return 0;
}
