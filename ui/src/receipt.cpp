/*
 * Locates, reads and writes the receipt files below the family folder. readReceipt takes the first
 * line through bounded reads, then checks its length, NUL bytes, file name and that it names a
 * regular file. It returns the line together with the receipt file's own change time. writeReceipt
 * applies the matching checks before handing the line to writeAtomically. Both turn any failure or
 * exception into an unusable receipt or false.
 */
#include "qlui/receipt.hpp"

#include "qlui/atomic_write.hpp"
#include "qlui/family_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qlui {

std::filesystem::path receiptPath(const std::string& home, const std::string& relativeName) {
    // An empty home gives an empty path, which makes the reader return an unusable receipt and the
    // writer return false.
    if (home.empty()) return {};
    return familyFolder(home) / relativeName;
}

Receipt readReceipt(const std::string& home, const std::string& relativeName,
                    const std::string& expectedFileName) {
    try {
        const std::filesystem::path file = receiptPath(home, relativeName);
        if (file.empty()) return {};
        // O_NONBLOCK: a FIFO in the receipt's place cannot stall the caller.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return {};
        std::string line;
        // The buffer is one byte larger than the limit, so a line just past the limit can be seen
        // and then rejected.
        char buffer[kReceiptPathLimit + 1];
        bool ended = false;
        // Reading stops once the line has grown past the limit: a 5000-byte line without a line
        // feed ends with 4097 bytes, which the length test then refuses.
        while (!ended && line.size() <= kReceiptPathLimit) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // End of file or a read error ends the loop, so a last line without a line feed is
            // still used.
            if (got <= 0) break;
            for (ssize_t i = 0; i < got && !ended; ++i) {
                if (buffer[i] == '\n')
                    ended = true;
                else
                    line.push_back(buffer[i]);
            }
        }
        struct stat own {};
        // fstat on the open descriptor dates the same file that was read, even if the receipt was
        // replaced in the meantime.
        const bool statted = ::fstat(fd, &own) == 0;
        ::close(fd);
        if (line.empty() || line.size() > kReceiptPathLimit || !statted) return {};
        // A path holding a NUL names no file: the file test would stop at it while the name
        // test reads past it.
        if (line.find('\0') != std::string::npos) return {};
        const std::filesystem::path named(line);
        // The path must end in the expected name: "/data/route.qld" matches "route.qld".
        if (named.filename() != expectedFileName) return {};
        std::error_code error;
        // The error_code form turns a missing or unreadable target into false instead of an
        // exception.
        if (!std::filesystem::is_regular_file(named, error)) return {};
        // Seconds and nanoseconds combine into one count: 2 s and 5 ns give 2000000005.
        return Receipt{line, static_cast<int64_t>(own.st_mtim.tv_sec) * 1000000000 +
                                 static_cast<int64_t>(own.st_mtim.tv_nsec)};
    } catch (...) {
        return {};
    }
}

Receipt readReceipt(const std::string& relativeName, const std::string& expectedFileName) {
    const char* home = std::getenv("HOME");
    return readReceipt(home != nullptr ? home : "", relativeName, expectedFileName);
}

bool writeReceipt(const std::string& home, const std::string& relativeName,
                  const std::string& packageFile) {
    // These are the same conditions readReceipt refuses, so any line written here can be read
    // back; a line feed in the path would cut the line short.
    if (packageFile.empty() || packageFile.front() != '/' ||
        packageFile.size() > kReceiptPathLimit || packageFile.find('\n') != std::string::npos ||
        packageFile.find('\0') != std::string::npos)
        return false;
    try {
        const std::filesystem::path file = receiptPath(home, relativeName);
        if (file.empty()) return false;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return false;
        return writeAtomically(file, packageFile + "\n");
    } catch (...) {
        return false;
    }
}

}  // namespace qlui
