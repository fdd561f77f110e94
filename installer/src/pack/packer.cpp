/*
 * Builds the installer's resources from a staged folder tree: payload.zip with every entry,
 * payload-manifest.json with the SHA-256 and size of each regular file and the target of each
 * symlink below the payload root, and product.json carrying the archive's hash. Entries go in
 * sorted order, with a fixed time and fixed permissions, so that order, times and modes do not
 * depend on the filesystem or the clock. Only directories, regular files and symlinks are
 * accepted.
 */
#include "qlinstall/packer.hpp"

#include "qlinstall/digest.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"
#include "system/file_io.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

// Any fixed time: the archive must not change with the build's clock.
constexpr time_t kEntryTime = 1704067200;  // 2024-01-01 00:00:00 UTC

// Owns the libarchive handle and frees it when it goes out of scope, including when a check
// throws. check accepts ARCHIVE_OK and ARCHIVE_WARN and treats anything lower as failure.
struct ZipWriter {
    archive* a = archive_write_new();
    ~ZipWriter() { archive_write_free(a); }

    [[noreturn]] void failed() const {
        const char* text = archive_error_string(a);
        throw std::runtime_error(text != nullptr ? text : "payload.zip: Schreibfehler");
    }
    void check(int r) const {
        if (r < ARCHIVE_WARN) failed();
    }
};

// name is the archive path, such as "Root/Contents/x"; path is the file on disk.
struct Entry {
    std::string name;  // "/" separated, relative to the stage
    fs::path path;
};

// Depth first, parents before children, names sorted per folder by byte order: "a", "a/x", "b".
// symlink_status keeps it from descending into symlinked folders, which are stored as links.
void collect(const fs::path& dir, const std::string& prefix, std::vector<Entry>* out) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path path = dir / name;
        const std::string rel = prefix.empty() ? name : prefix + "/" + name;
        out->push_back({rel, path});
        if (fs::is_directory(fs::symlink_status(path))) collect(path, rel, out);
    }
}

// Streams the file into the archive piece by piece; any short write fails with libarchive's error.
void writeFileData(const ZipWriter& zip, const fs::path& path) {
    readPieces(openForReading(path), path, [&](const char* data, size_t size) {
        if (archive_write_data(zip.a, data, size) != static_cast<la_ssize_t>(size)) zip.failed();
    });
}

}  // namespace

// product is taken by value so that its payloadSHA256 can be filled in without touching the
// caller's copy.
void packPayload(const fs::path& stage, Product product, const fs::path& resources) {
    std::vector<Entry> entries;
    collect(stage, "", &entries);
    fs::create_directories(resources);
    const fs::path archivePath = resources / "payload.zip";
    // Only entries below "<payloadRoot>/" go into the manifest, keyed relative to it: with root
    // "B", "B/Contents/x" becomes "Contents/x". The root folder itself and entries outside it only
    // go into the archive.
    const std::string rootPrefix = product.payloadRoot + "/";

    nlohmann::json files = nlohmann::json::object();
    nlohmann::json links = nlohmann::json::object();
    {
        ZipWriter zip;
        zip.check(archive_write_set_format_zip(zip.a));
        zip.check(archive_write_set_options(zip.a, "zip:compression=deflate"));
        zip.check(archive_write_open_filename(zip.a, archivePath.c_str()));
        for (const Entry& e : entries) {
            struct stat st;
            // lstat reports a symlink as itself, so links are stored as links and never followed.
            if (::lstat(e.path.c_str(), &st) != 0) throwSystemError("stat", e.path.string());
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
                archive_entry_new(), &archive_entry_free);
            archive_entry_set_pathname_utf8(entry.get(), e.name.c_str());
            archive_entry_set_mtime(entry.get(), kEntryTime, 0);
            const bool inRoot = e.name.rfind(rootPrefix, 0) == 0;
            const std::string rel = inRoot ? e.name.substr(rootPrefix.size()) : std::string();
            if (S_ISDIR(st.st_mode)) {
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                // Permissions are normalised: folders 0755, links 0777, and files 0755 if the
                // owner may execute them, else 0644.
                archive_entry_set_perm(entry.get(), 0755);
                zip.check(archive_write_header(zip.a, entry.get()));
            } else if (S_ISLNK(st.st_mode)) {
                const std::string text = fs::read_symlink(e.path).string();
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_perm(entry.get(), 0777);
                archive_entry_set_symlink_utf8(entry.get(), text.c_str());
                zip.check(archive_write_header(zip.a, entry.get()));
                if (inRoot) links[rel] = text;
            } else if (S_ISREG(st.st_mode)) {
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_perm(entry.get(), (st.st_mode & S_IXUSR) ? 0755 : 0644);
                archive_entry_set_size(entry.get(), st.st_size);
                zip.check(archive_write_header(zip.a, entry.get()));
                writeFileData(zip, e.path);
                if (inRoot) {
                    files[rel] = {{"sha256", sha256(e.path)},
                                  {"size", static_cast<uint64_t>(st.st_size)}};
                }
            } else {
                throw std::runtime_error("Nur Dateien, Ordner und Verknüpfungen: " + e.name);
            }
        }
        zip.check(archive_write_close(zip.a));
    }

    // Hashed only after the archive is closed, so the hash covers the finished file.
    product.payloadSHA256 = sha256(archivePath);
    writeTemp(jsonData({{"files", files}, {"symlinks", links}}) + "\n",
              resources / "payload-manifest.json", 0644);
    writeTemp(jsonData({{"id", product.id},
                        {"name", product.name},
                        {"version", product.version},
                        {"payloadRoot", product.payloadRoot},
                        {"payloadSHA256", product.payloadSHA256},
                        {"message", product.message}}) +
                  "\n",
              resources / "product.json", 0644);
}

}  // namespace qlinstall
