/*
 * Replaces a file's content through a sibling temporary file that is written, flushed and then
 * renamed over the target. Any failure removes the temporary file and returns false.
 */
#include "qlui/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qlui {

bool writeAtomically(const std::filesystem::path& path, std::string_view content) {
    std::string name = path.string() + ".tmp.XXXXXX";
    // mkostemp creates the file exclusively, readable and writable by the owner only.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // A zero-byte write counts as a failure, so the loop cannot spin forever.
        if (put <= 0)
            ok = false;
        else
            done += static_cast<size_t>(put);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(name.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(name.c_str());
    return ok;
}

}  // namespace qlui
