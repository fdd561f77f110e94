#include "qlui/preferences.hpp"

#include "qlui/family_folder.hpp"
#include "qlui/language.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace qlui {

namespace {

// A preference file holds a code and a line feed; anything of this size or more is not one.
constexpr std::size_t kTooLarge = 67;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

  private:
    std::string path_;
};

}  // namespace

std::filesystem::path preferencePath(Product product, const std::string& home) {
    return familyFolder(home) / "Preferences" /
           (product == 1 ? "3d-language.txt" : "2d-language.txt");
}

std::string readLanguage(Product product, const std::string& home) {
    try {
        if (home.empty()) return {};
        const std::filesystem::path path = preferencePath(product, home);
        // No link at the path itself can redirect the read, and a FIFO cannot block the open.
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file.get() < 0) return {};
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
            static_cast<std::size_t>(info.st_size) >= kTooLarge) {
            return {};
        }
        char buffer[kTooLarge - 1];
        std::size_t length = 0;
        while (length < sizeof buffer) {
            const ssize_t got = ::read(file.get(), buffer + length, sizeof buffer - length);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return {};
            if (got == 0) break;
            length += static_cast<std::size_t>(got);
        }
        std::string line(buffer, length);
        line.resize(std::min(line.find('\n'), line.size()));
        // Only a line that already is a code counts: "FR", "fr " or "fr\r" are unusable.
        if (normalizeLanguage(line) != line) return {};
        return line;
    } catch (...) {
        return {};
    }
}

bool saveLanguage(Product product, const std::string& code, const std::string& home) {
    if (home.empty() || code.empty() || normalizeLanguage(code) != code) return false;
    try {
        const std::filesystem::path path = preferencePath(product, home);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return false;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return false;

        std::string name = path.string() + ".tmp.XXXXXX";
        // mkostemp creates the file exclusively, readable and writable by the owner only.
        FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
        if (file.get() < 0) return false;
        TemporaryFile temporary(std::move(name));

        const std::string content = code + "\n";
        const ssize_t written = ::write(file.get(), content.data(), content.size());
        const bool complete = written == static_cast<ssize_t>(content.size());
        const bool synced = complete && ::fsync(file.get()) == 0;
        file.close();
        if (!synced) return false;
        if (::rename(temporary.path().c_str(), path.c_str()) != 0) return false;
        temporary.release();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace qlui
