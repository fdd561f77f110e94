#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace qlinstall {

// "product.json".
struct Product {
    std::string id;
    std::string name;
    std::string version;
    std::string payloadRoot;
    std::string payloadSHA256;
    std::string message;
};

struct FileEntry {
    std::string sha256;
    uint64_t size = 0;
};

// "payload-manifest.json": paths relative to the payload root, "/" separated.
struct PayloadManifest {
    std::map<std::string, FileEntry> files;
    std::map<std::string, std::string> symlinks;
};

// Both raise the decoder's error for a missing file, unreadable JSON, a missing member or a
// member of the wrong type; members with other keys are ignored.
Product decodeProduct(const std::filesystem::path& file);
PayloadManifest decodeManifest(const std::filesystem::path& file);

// The product's name becomes a folder name: one plain name, else "Unbekanntes Produkt.".
void checkProductName(const Product& product);

}  // namespace qlinstall
