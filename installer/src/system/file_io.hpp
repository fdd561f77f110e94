#pragma once

#include "proc/unique_fd.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>

namespace qlinstall {

// The small file operations the installer builds on; each raises the system's error.
proc::UniqueFd openForReading(const std::filesystem::path& file);

// A new file with mode 0600, never made through a link or over an existing item.
proc::UniqueFd createNew(const std::filesystem::path& file);

// Hands the content to `piece` in pieces of at most 1 MiB, so memory use does not grow with
// the file.
void readPieces(const proc::UniqueFd& fd, const std::filesystem::path& file,
                const std::function<void(const char* data, size_t size)>& piece);

void writeAll(const proc::UniqueFd& fd, const char* data, size_t size,
              const std::filesystem::path& file);

// Closing reports write-back errors of some file systems; they count.
void closeChecked(proc::UniqueFd& fd, const std::filesystem::path& file);

}  // namespace qlinstall
