/*
 * Provides the file-system helpers of an importer run: a private work folder, an exclusive log
 * file, a time stamp and a random name part for folder names, an executable check for the
 * importer, and copying the log into the support folder. Removal and copy errors are swallowed
 * through error_code.
 */
#include "job_files.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "qlui/atomic_write.hpp"

namespace qlsearch {

std::optional<std::filesystem::path> makeWorkFolder(const std::string& temporaryFolder,
                                                    const std::string& prefix) {
    std::string name = temporaryFolder + "/" + prefix + "XXXXXX";
    // mkdtemp rewrites the six X characters in place and creates the folder with mode 0700.
    if (::mkdtemp(name.data()) == nullptr) return std::nullopt;
    return std::filesystem::path(name);
}

proc::UniqueFd createLog(const std::filesystem::path& path) {
    // O_EXCL and O_NOFOLLOW make the open fail when the name already exists or is a symbolic link;
    // the caller must check the descriptor.
    return proc::UniqueFd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // The format always yields 15 characters, well inside the buffer.
    const size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, length);
}

std::string uuidPrefix(size_t count) {
    unsigned char bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        // Partial reads are continued; an error or zero ends the loop.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 15]);
    }
    // At most eight hex digits are returned, taken from the first four bytes, so the version and
    // variant bits set above never appear.
    return text.substr(0, count < 8 ? count : 8);
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to an executable regular file passes; an empty path
    // fails at once.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void keepLog(const std::filesystem::path& supportFolder, const std::filesystem::path& log) {
    std::error_code error;
    const std::filesystem::path kept = supportFolder / "letzter-import.log";
    // The old copy is removed first because copy_file without overwrite options fails when the
    // target exists.
    std::filesystem::remove(kept, error);
    std::filesystem::copy_file(log, kept, error);
}

void removeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    return qlui::writeAtomically(path, bytes);
}

}  // namespace qlsearch
