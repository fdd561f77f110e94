/*
 * Reads the installer's JSON records, the product description and the payload manifest, into plain
 * structs, and checks a product name. readJson loads the whole file through readPieces and refuses
 * deep nesting before anything is parsed. Both decoders then fetch required keys through at, so a
 * missing key or a wrong type raises the JSON library's exception.
 */
#include "qlinstall/records.hpp"

#include "qlinstall/install_error.hpp"

#include "ql/json_depth.hpp"
#include "system/file_io.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace qlinstall {

namespace {

// Nested no deeper than any JSON from outside: deeper files are refused before a tree is built
// whose copy or teardown would recurse once per level.
nlohmann::json readJson(const std::filesystem::path& file) {
    std::string text;
    readPieces(openForReading(file), file,
               [&text](const char* data, size_t size) { text.append(data, size); });
    if (!ql::jsonDepthWithin(text)) {
        throw std::runtime_error(file.filename().string() + ": Die Daten sind tiefer als " +
                                 std::to_string(ql::kJsonDepthLimit) + " Ebenen verschachtelt.");
    }
    // parse throws on malformed text; the check before it only bounds the nesting.
    return nlohmann::json::parse(text);
}

std::string text(const nlohmann::json& object, const char* key) {
    return object.at(key).get<std::string>();
}

}  // namespace

Product decodeProduct(const std::filesystem::path& file) {
    const nlohmann::json j = readJson(file);
    Product p;
    p.id = text(j, "id");
    p.name = text(j, "name");
    p.version = text(j, "version");
    p.payloadRoot = text(j, "payloadRoot");
    p.payloadSHA256 = text(j, "payloadSHA256");
    p.message = text(j, "message");
    return p;
}

PayloadManifest decodeManifest(const std::filesystem::path& file) {
    const nlohmann::json j = readJson(file);
    PayloadManifest m;
    // Each key of "files" is a payload-relative path that maps to its digest and byte size. The
    // conversion throws if "files" is not an object.
    for (const auto& [path, entry] : j.at("files").get<nlohmann::json::object_t>()) {
        FileEntry f;
        f.sha256 = text(entry, "sha256");
        // The JSON library would turn -1, 1.5 or 1e30 into some size without a word.
        const nlohmann::json& size = entry.at("size");
        // Only whole numbers parsed without a sign pass, 0 included.
        if (!size.is_number_unsigned()) {
            throw std::runtime_error("payload-manifest.json: \"size\" von \"" + path +
                                     "\" ist keine vorzeichenlose 64-Bit-Ganzzahl.");
        }
        f.size = size.get<uint64_t>();
        m.files.emplace(path, std::move(f));
    }
    for (const auto& [path, target] : j.at("symlinks").get<nlohmann::json::object_t>()) {
        m.symlinks.emplace(path, target.get<std::string>());
    }
    return m;
}

// Refuses names that could not stand as a single path piece: empty, "." or "..", or containing a
// slash or a NUL byte.
void checkProductName(const Product& product) {
    const std::string& n = product.name;
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
        n.find('\0') != std::string::npos) {
        throw fail("Unbekanntes Produkt.");
    }
}

}  // namespace qlinstall
