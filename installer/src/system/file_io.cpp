/*
 * Thin wrappers over open, read, write and close that turn each failure into the system's error,
 * tagged with the path. readPieces and writeAll loop until their work is done and retry after
 * EINTR.
 */
#include "system/file_io.hpp"

#include "qlinstall/install_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qlinstall {

proc::UniqueFd openForReading(const std::filesystem::path& file) {
    proc::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) throwSystemError("open", file.string());
    return fd;
}

proc::UniqueFd createNew(const std::filesystem::path& file) {
    proc::UniqueFd fd(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) throwSystemError("create", file.string());
    return fd;
}

void readPieces(const proc::UniqueFd& fd, const std::filesystem::path& file,
                const std::function<void(const char* data, size_t size)>& piece) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // read returns 0 only at the end of the file. Each piece is valid only during its
        // callback, because the buffer is reused.
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError("read", file.string());
        }
        if (n == 0) return;
        piece(buffer.data(), static_cast<size_t>(n));
    }
}

void writeAll(const proc::UniqueFd& fd, const char* data, size_t size,
              const std::filesystem::path& file) {
    while (size > 0) {
        // write may take fewer bytes than asked, so writing continues from where it stopped.
        const ssize_t n = ::write(fd.get(), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError("write", file.string());
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void closeChecked(proc::UniqueFd& fd, const std::filesystem::path& file) {
    // release hands over the descriptor first, so the UniqueFd does not close it a second time
    // whether close succeeds or fails.
    if (::close(fd.release()) != 0) throwSystemError("close", file.string());
}

}  // namespace qlinstall
