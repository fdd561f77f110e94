#include "qlinstall/checkpoint.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qlinstall {

namespace fs = std::filesystem;

namespace {

fs::path& resourceFolder() {
    static fs::path folder;
    return folder;
}

// Closes the descriptor when the scope ends, whatever happens.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closing reports write-back errors of some file systems; they count.
    void closeChecked(const std::string& path) {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0) throwSystemError("close", path);
    }
};

void writeAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError("write", path);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void copyFile(const fs::path& source, const fs::path& target, mode_t mode) {
    Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) throwSystemError("open", source.string());
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.fd < 0) throwSystemError("create", target.string());
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError("read", source.string());
        }
        if (n == 0) break;
        writeAll(out.fd, buffer.data(), static_cast<size_t>(n), target.string());
    }
    if (::fchmod(out.fd, mode) != 0) throwSystemError("chmod", target.string());
    out.closeChecked(target.string());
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
    const fs::path aside = at.parent_path() / (".nimbrel-write-" + randomUuid());
    try {
        Fd out(::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) throwSystemError("create", aside.string());
        writeAll(out.fd, data.data(), data.size(), aside.string());
        if (::fchmod(out.fd, mode) != 0) throwSystemError("chmod", aside.string());
        if (::fsync(out.fd) != 0) throwSystemError("fsync", aside.string());
        out.closeChecked(aside.string());
        if (::rename(aside.c_str(), at.c_str()) != 0) throwSystemError("rename", at.string());
    } catch (...) {
        ::unlink(aside.c_str());
        throw;
    }
    return at;
}

std::string expand(const std::string& path, const fs::path& home) {
    if (path == "~") return home.string();
    if (path.rfind("~/", 0) == 0) return (home / path.substr(2)).string();
    return path;
}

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
        if (::mkdir(target.c_str(), 0700) != 0) throwSystemError("mkdir", target.string());
        std::vector<fs::path> children;
        for (const fs::directory_entry& e : fs::directory_iterator(source)) {
            children.push_back(e.path().filename());
        }
        for (const fs::path& name : children) copyItem(source / name, target / name);
        if (::chmod(target.c_str(), mode) != 0) throwSystemError("chmod", target.string());
    } else {
        throwSystemError(ENOTSUP, "copy", source.string());
    }
}

void removeItem(const fs::path& item) { fs::remove_all(item); }

}  // namespace qlinstall
