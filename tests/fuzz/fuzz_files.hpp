#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Files for the fuzz targets whose parsers read from disk, and the framing that carries a whole
// package folder in one fuzz input:
//
//   input  = file*
//   file   = number (1 byte) | size (4 bytes, little endian) | size bytes
//
// The number picks the name from kPackageFiles (modulo its length); a size beyond the input's
// end takes what is left. Seeds are framed by frameFolder from files the project's own fixture
// writers produced; the seed writers fill their corpus folders through Corpus.
namespace qlfuzz {

inline constexpr const char* kPackageFiles[] = {
    "origin.qld",      "roads.qld",   "water.qld",      "parks.qld",     "buildings.qld",
    "places.qld",      "land.qld",    "landuse.qld",    "roadnames.qld", "terrain.qlt",
    "buildings3d.qld", "roads3d.qld", "quorlam3d.json", "route.qld",     "stations.qld",
};
inline constexpr std::size_t kPackageFileCount = sizeof kPackageFiles / sizeof kPackageFiles[0];

// A folder of this process's own below the system's temporary folder, made on first use and
// removed when the process ends.
const std::filesystem::path& scratch();

// Writes the bytes to the file, replacing it.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Empties the folder (made when missing) and writes the framed files of the input into it.
void unframeFolder(const std::uint8_t* data, std::size_t size, const std::filesystem::path& folder);

// The framing of every file of kPackageFiles present in the folder.
std::string frameFolder(const std::filesystem::path& folder);

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The starting corpus the seed writers fill: one folder per target below the root.
class Corpus {
  public:
    explicit Corpus(std::filesystem::path root) : root_(std::move(root)) {}

    // Writes the bytes as the seed `name` of the target.
    void add(const std::string& target, const std::string& name, std::string_view bytes) const;
    // The file's bytes as a seed of the target, under the file's name.
    void addFile(const std::string& target, const std::filesystem::path& file) const;

  private:
    std::filesystem::path root_;
};

// Stops the process with the message: the fuzzer reports it as a crash with this input.
[[noreturn]] void fail(const char* what);

}  // namespace qlfuzz
