#include "payload/unpack.hpp"

#include "qlinstall/install_error.hpp"
#include "qlinstall/paths.hpp"
#include "system/file_io.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <locale.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

const char* const kDamaged =
    "Das Installationspaket ist beschädigt. Bitte erneut vollständig entpacken.";

struct Reader {
    archive* a = archive_read_new();
    ~Reader() { archive_read_free(a); }
};

struct Writer {
    archive* a = archive_write_disk_new();
    ~Writer() { archive_write_free(a); }
};

// libarchive resolves entry names against the working folder, and its secure flags refuse
// absolute names, so the unpacking runs with the target as working folder.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) {
        saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (saved_ < 0) throwSystemError("open", ".");
        if (::chdir(folder.c_str()) != 0) {
            const int e = errno;
            ::close(saved_);
            throwSystemError(e, "chdir", folder.string());
        }
    }
    ~WorkingFolder() {
        if (::fchdir(saved_) != 0) {
            // The process keeps running in the private folder; every path it uses is absolute.
        }
        ::close(saved_);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    int saved_ = -1;
};

// libarchive converts names between UTF-8 and the locale's charset; in the C locale (ASCII)
// every non-ASCII name fails. The unpacking thread runs in C.UTF-8 while it lasts.
class Utf8Locale {
public:
    Utf8Locale() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {
        if (utf8_ != locale_t{}) saved_ = ::uselocale(utf8_);
    }
    ~Utf8Locale() {
        if (utf8_ == locale_t{}) return;
        ::uselocale(saved_);
        ::freelocale(utf8_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t utf8_;
    locale_t saved_ = locale_t{};
};

std::string errorText(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "Das Paket konnte nicht entpackt werden.";
}

// The disk writer reports a failed write() (a full disk, a file size limit) as a mere warning;
// any result but OK is the failure, raised as the system's error where there is one.
void checkWrite(archive* a, la_ssize_t result, const fs::path& item) {
    if (result == ARCHIVE_OK) return;
    const int code = archive_errno(a);
    if (code > 0) throwSystemError(code, "write", item.string());
    throw std::runtime_error(errorText(a));
}

std::string withoutTrailingSlashes(std::string name) {
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// Every folder on the way to the entry that exists already must be a real folder, so that no
// entry is written through a link.
bool parentsAreFolders(const std::string& name) {
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        if (slash == 0) continue;
        struct stat st;
        const std::string prefix = name.substr(0, slash);
        if (::lstat(prefix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

// The components of a name without "." pieces.
std::vector<std::string> parts(const std::string& path) {
    std::vector<std::string> result = components(path);
    result.erase(std::remove(result.begin(), result.end(), "."), result.end());
    return result;
}

// The name relative to the payload root, as the manifest writes it; absent outside the root.
std::optional<std::string> belowRoot(const std::string& name,
                                     const std::vector<std::string>& root) {
    const std::vector<std::string> all = parts(name);
    if (all.size() <= root.size() || !std::equal(root.begin(), root.end(), all.begin())) {
        return std::nullopt;
    }
    std::string rel;
    for (size_t i = root.size(); i < all.size(); ++i) rel += (rel.empty() ? "" : "/") + all[i];
    return rel;
}

std::string checkEntry(archive_entry* entry) {
    const char* raw = archive_entry_pathname_utf8(entry);
    if (raw == nullptr) raw = archive_entry_pathname(entry);
    if (raw == nullptr) throw fail("Ungültiger Paketpfad.");
    const std::string name = withoutTrailingSlashes(raw);
    if (!safeRelative(name) || !parentsAreFolders(name)) throw fail("Ungültiger Paketpfad.");

    const mode_t type = archive_entry_filetype(entry);
    const bool hardLink = archive_entry_hardlink(entry) != nullptr;
    if (hardLink || (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) {
        throw fail("Die Paketprüfung ist fehlgeschlagen: " + name);
    }
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0) {
        // Zip tools list a folder again after its files made it; anything else is a duplicate.
        if (!(type == AE_IFDIR && S_ISDIR(st.st_mode))) throw fail("Ungültiger Paketpfad.");
    } else if (errno != ENOENT && errno != ENOTDIR) {
        throwSystemError("stat", name);
    }
    if (type == AE_IFLNK) {
        const char* text = archive_entry_symlink_utf8(entry);
        if (text == nullptr) text = archive_entry_symlink(entry);
        if (text == nullptr || !linkStaysInside(name, text, 0)) {
            throw fail("Ungültige Dateiverknüpfung im Paket.");
        }
        archive_entry_copy_symlink(entry, text);
    }
    // Names are bytes: the UTF-8 form reaches the disk whatever the locale.
    archive_entry_copy_pathname(entry, name.c_str());
    return name;
}

// Copies the entry's data, refusing it the moment it would reach beyond `limit` bytes (a
// sparse offset counts as much as data).
void copyData(archive* in, archive* out, uint64_t limit, const std::string& refusal,
              const fs::path& item) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return;
        if (r < ARCHIVE_WARN) throw fail(kDamaged);
        if (offset < 0 || static_cast<uint64_t>(offset) > limit ||
            size > limit - static_cast<uint64_t>(offset)) {
            throw fail(refusal);
        }
        const la_ssize_t written = archive_write_data_block(out, block, size, offset);
        // Without an errno the writer cut data beyond the size the entry's header declared.
        if (written != ARCHIVE_OK && archive_errno(out) == 0) throw fail(refusal);
        checkWrite(out, written, item);
    }
}

}  // namespace

void unpackZip(const std::filesystem::path& archivePath, const std::filesystem::path& into,
               const std::string& payloadRoot, const PayloadManifest& manifest) {
    const proc::UniqueFd fd = openForReading(archivePath);
    const std::vector<std::string> root = parts(payloadRoot);

    const Utf8Locale names;
    Reader reader;
    Writer writer;
    if (reader.a == nullptr || writer.a == nullptr) throw std::bad_alloc();
    archive_read_support_format_zip(reader.a);
    // Zip tools write UTF-8 names, flagged or not.
    if (archive_read_set_format_option(reader.a, "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK) {
        throw std::runtime_error(errorText(reader.a));
    }
    archive_write_disk_set_options(writer.a, ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                 ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                 ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    if (archive_read_open_fd(reader.a, fd.get(), 1 << 16) != ARCHIVE_OK) throw fail(kDamaged);

    WorkingFolder working(into);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader.a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) throw fail(kDamaged);
        const std::string name = checkEntry(entry);
        const fs::path item = into / name;
        const bool file = archive_entry_filetype(entry) == AE_IFREG;
        uint64_t limit = 0;
        std::string refusal;
        if (file) {
            const std::optional<std::string> rel = belowRoot(name, root);
            // Never used, so never written: no disk space for what is not listed.
            if (!rel || skippedName(fs::path(*rel).filename().string())) continue;
            refusal = "Die Paketprüfung ist fehlgeschlagen: " + *rel;
            const auto listed = manifest.files.find(*rel);
            if (listed == manifest.files.end()) throw fail(refusal);
            limit = listed->second.size;
            if (archive_entry_size_is_set(entry) && (archive_entry_size(entry) < 0 ||
                static_cast<uint64_t>(archive_entry_size(entry)) > limit)) {
                throw fail(refusal);
            }
        }
        checkWrite(writer.a, archive_write_header(writer.a, entry), item);
        if (file) copyData(reader.a, writer.a, limit, refusal, item);
        checkWrite(writer.a, archive_write_finish_entry(writer.a), item);
    }
    checkWrite(writer.a, archive_write_close(writer.a), into);
}

}  // namespace qlinstall
