/*
 * Filesystem helpers for the installer: the resource folder, set once and read through resource;
 * existence and writability tests; atomic writes through a hidden file and a rename; home-relative
 * expansion; and recursive copying and removal. Copies and writes create their files through
 * createNew, so none lands over an existing item or through a link. Each failure is raised as the
 * system's error with its path.
 */
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"
#include "system/file_io.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

// A function-local static that stays empty until setResource stores a folder.
fs::path& resourceFolder() {
    static fs::path folder;
    return folder;
}

void copyFile(const fs::path& source, const fs::path& target, mode_t mode) {
    const proc::UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) throwSystemError("open", source.string());
    proc::UniqueFd out = createNew(target);
    readPieces(in, source, [&](const char* data, size_t size) { writeAll(out, data, size, target); });
    // The mode is set on the open descriptor after the content is written, so a read-only mode
    // cannot block the writing.
    if (::fchmod(out.get(), mode) != 0) throwSystemError("chmod", target.string());
    closeChecked(out, target);
}

}  // namespace

const fs::path& resource() { return resourceFolder(); }
void setResource(fs::path folder) { resourceFolder() = std::move(folder); }

bool exists(const fs::path& item) {
    struct stat st;
    return ::lstat(item.c_str(), &st) == 0;
}

void makeDir(const fs::path& folder, bool privateMode) {
    fs::create_directories(folder);
    if (privateMode && ::chmod(folder.c_str(), 0700) != 0) {
        throwSystemError("chmod", folder.string());
    }
}

fs::path writeTemp(const std::string& data, const fs::path& at, mode_t mode) {
    // The hidden file sits in the target's folder, so the rename stays on one file system and
    // replaces at in a single step. Readers see either the old content or all of the new.
    const fs::path aside = at.parent_path() / (".nimbrel-write-" + randomUuid());
    try {
        proc::UniqueFd out = createNew(aside);
        writeAll(out, data.data(), data.size(), aside);
        if (::fchmod(out.get(), mode) != 0) throwSystemError("chmod", aside.string());
        if (::fsync(out.get()) != 0) throwSystemError("fsync", aside.string());
        closeChecked(out, aside);
        if (::rename(aside.c_str(), at.c_str()) != 0) throwSystemError("rename", at.string());
    } catch (...) {
        ::unlink(aside.c_str());
        throw;
    }
    return at;
}

// Only "~" alone or a leading "~/" is expanded; "~user/x" and "a/~" are returned as given.
std::string expand(const std::string& path, const fs::path& home) {
    if (path == "~") return home.string();
    if (path.rfind("~/", 0) == 0) return (home / path.substr(2)).string();
    return path;
}

// Climbs to the nearest existing ancestor and asks whether it is writable. For "/opt/new/app" with
// only "/opt" present, W_OK on "/opt" decides.
bool writableAncestor(const fs::path& item) {
    fs::path p = item;
    while (!qlinstall::exists(p) && p != "/" && p.has_parent_path() && p.parent_path() != p) {
        p = p.parent_path();
    }
    return ::access(p.c_str(), W_OK) == 0;
}

void copyItem(const fs::path& source, const fs::path& target) {
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) throwSystemError("stat", source.string());
    const mode_t mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
        const fs::path text = fs::read_symlink(source);
        if (::symlink(text.c_str(), target.c_str()) != 0) {
            throwSystemError("symlink", target.string());
        }
    } else if (S_ISREG(st.st_mode)) {
        copyFile(source, target, mode);
    } else if (S_ISDIR(st.st_mode)) {
        // The folder is made 0700 and gets the source's mode only after its children are copied,
        // so a read-only source folder still accepts them.
        if (::mkdir(target.c_str(), 0700) != 0) throwSystemError("mkdir", target.string());
        std::vector<fs::path> children;
        for (const fs::directory_entry& e : fs::directory_iterator(source)) {
            children.push_back(e.path().filename());
        }
        for (const fs::path& name : children) copyItem(source / name, target / name);
        if (::chmod(target.c_str(), mode) != 0) throwSystemError("chmod", target.string());
    } else {
        // Devices, sockets and pipes are refused with ENOTSUP.
        throwSystemError(ENOTSUP, "copy", source.string());
    }
}

// remove_all removes a link itself, not what it points to, and throws filesystem_error on failure.
void removeItem(const fs::path& item) { fs::remove_all(item); }

}  // namespace qlinstall
