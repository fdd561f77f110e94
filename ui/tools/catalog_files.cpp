/*
 * Loads the catalogue files into CatalogSources for checking. readCatalogSources calls readFile
 * for keys.txt, each language file and pinned.tsv, and keeps going after a failure so that one run
 * reports every bad file.
 */
#include "catalog_check.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace qlui {

namespace {

// The catalogue files are a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

bool readFile(const std::filesystem::path& path, std::string& content, std::string& problems) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in;
    if (!error) in.open(path, std::ios::binary);
    if (error || !in.is_open()) {
        problems += "Datei fehlt oder ist nicht lesbar: " + path.string() + "\n";
        return false;
    }
    if (size > kMaxFileSize) {
        problems += "Datei zu groß: " + path.string() + "\n";
        return false;
    }
    std::ostringstream buffer;
    // An empty file is skipped here because streaming a buffer that yields no characters sets
    // failbit, which would wrongly report it as unreadable.
    if (size > 0 && !(buffer << in.rdbuf())) {
        problems += "Datei nicht lesbar: " + path.string() + "\n";
        return false;
    }
    content = buffer.str();
    return true;
}

}  // namespace

bool readCatalogSources(const std::filesystem::path& folder, CatalogSources& sources,
                        std::string* message) {
    std::string problems;
    readFile(folder / "keys.txt", sources.keys, problems);
    // Column 0 is the key itself, so the files start at column 1 and are stored one slot lower.
    for (std::size_t column = 1; column < languageCount; ++column) {
        const std::string name = std::string(languageCodes[column]) + ".tsv";
        readFile(folder / name, sources.languages[column - 1], problems);
    }
    readFile(folder / "pinned.tsv", sources.pinned, problems);
    if (problems.empty()) return true;
    // This overwrites *message rather than appending to it, and leaves it untouched on success.
    if (message) *message = problems;
    return false;
}

}  // namespace qlui
