/*
 * Shared helpers for the fuzz targets: a per-process scratch folder made on first use and removed
 * at exit, file helpers that abort through fail, and a framing of a package folder into one byte
 * string and back. frameFolder writes each present file as one index byte, a four-byte
 * little-endian length, then the bytes. unframeFolder accepts any input, taking the index modulo
 * kPackageFileCount and cutting the length to the bytes left. Corpus writes seed files under
 * root_/target.
 */
#include "fuzz_files.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qlfuzz {

namespace {

std::filesystem::path makeScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-fuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) fail("kein temporaerer Ordner");
    return pattern;
}

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
}

}  // namespace

const std::filesystem::path& scratch() {
    // The folder is made once per process. The removal at exit is registered only after the folder
    // exists.
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = makeScratch();
        std::atexit(removeScratch);
        return made;
    }();
    return folder;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("Datei nicht schreibbar");
}

void unframeFolder(const std::uint8_t* data, std::size_t size,
                   const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    std::size_t at = 0;
    while (at < size) {
        // For example, the bytes 05 03 00 00 00 61 62 63 write "abc" to kPackageFiles[5 %
        // kPackageFileCount].
        const std::size_t number = data[at++] % kPackageFileCount;
        std::uint32_t length = 0;
        // Input that ends inside the length field leaves a partial length and an empty file.
        for (int k = 0; k < 4 && at < size; ++k) length |= std::uint32_t{data[at++]} << (8 * k);
        // An oversized length is cut to the bytes left. A repeated index overwrites the earlier
        // file because writeFile truncates.
        const std::size_t take = std::min<std::size_t>(length, size - at);
        writeFile(folder / kPackageFiles[number],
                  std::string_view(reinterpret_cast<const char*>(data + at), take));
        at += take;
    }
}

std::string frameFolder(const std::filesystem::path& folder) {
    std::string out;
    // Files are written in index order, and absent files are skipped, so unframeFolder rebuilds
    // the same folder.
    for (std::size_t number = 0; number < kPackageFileCount; ++number) {
        std::ifstream in(folder / kPackageFiles[number], std::ios::binary);
        if (!in) continue;
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        out += static_cast<char>(number);
        for (int k = 0; k < 4; ++k) out += static_cast<char>((bytes.size() >> (8 * k)) & 0xFF);
        out += bytes;
    }
    return out;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Corpus::add(const std::string& target, const std::string& name,
                 std::string_view bytes) const {
    std::filesystem::create_directories(root_ / target);
    writeFile(root_ / target / name, bytes);
}

void Corpus::addFile(const std::string& target, const std::filesystem::path& file) const {
    add(target, file.filename().string(), readFile(file));
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort makes the fuzzer record the input as a crash.
    std::abort();
}

}  // namespace qlfuzz
