// The installer's decoders of "product.json" and "payload-manifest.json", on the same bytes.
// Oracle: a record that decodes, written back as JSON, decodes to the same record; nothing
// but the decoders' errors escapes.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_files.hpp"
#include "qlinstall/records.hpp"

namespace {

// Writes back the same six fields that `same` compares, so a field the decoder fills but this
// leaves out shows up as a mismatch on the second decode.
nlohmann::json encode(const qlinstall::Product& p) {
    return {{"id", p.id},
            {"name", p.name},
            {"version", p.version},
            {"payloadRoot", p.payloadRoot},
            {"payloadSHA256", p.payloadSHA256},
            {"message", p.message}};
}

nlohmann::json encode(const qlinstall::PayloadManifest& m) {
    // Starts from an empty object, not a default value: a manifest with no files then dumps as {}
    // rather than null.
    nlohmann::json files = nlohmann::json::object();
    for (const auto& [path, entry] : m.files) {
        files[path] = {{"sha256", entry.sha256}, {"size", entry.size}};
    }
    nlohmann::json links = nlohmann::json::object();
    for (const auto& [path, text] : m.symlinks) links[path] = text;
    return {{"files", files}, {"symlinks", links}};
}

bool same(const qlinstall::Product& a, const qlinstall::Product& b) {
    return a.id == b.id && a.name == b.name && a.version == b.version &&
           a.payloadRoot == b.payloadRoot && a.payloadSHA256 == b.payloadSHA256 &&
           a.message == b.message;
}

// Equal counts, plus every path of `a` found in `b` with the same sha256 and size, mean both hold
// the same paths; only these two entry fields are compared.
bool same(const qlinstall::PayloadManifest& a, const qlinstall::PayloadManifest& b) {
    if (a.symlinks != b.symlinks || a.files.size() != b.files.size()) return false;
    for (const auto& [path, entry] : a.files) {
        const auto other = b.files.find(path);
        if (other == b.files.end() || other->second.sha256 != entry.sha256 ||
            other->second.size != entry.size) {
            return false;
        }
    }
    return true;
}

// Decodes the file; when that succeeds, writes the record back and decodes it again.
template <typename Record, typename Decode>
void roundTrip(const std::filesystem::path& file, std::string_view bytes, Decode decode) {
    // The decoders read from a path, so the fuzz bytes go to a fixed file name in the scratch
    // folder, replaced on each run.
    qlfuzz::writeFile(file, bytes);
    Record first;
    try {
        first = decode(file);
    } catch (const std::exception&) {
        return;  // the decoder's error, with its message
    }
    // Indented output, so the second decode also faces whitespace the input may not have had.
    qlfuzz::writeFile(file, encode(first).dump(2));
    Record second;
    try {
        second = decode(file);
    } catch (const std::exception& e) {
        // The first decode accepted this input, so refusing the record's own written form counts
        // as a crash.
        qlfuzz::fail(e.what());
    }
    if (!same(first, second)) qlfuzz::fail("record written back decodes differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = qlfuzz::scratch();
    // Both decoders see the same bytes, each under its own file name.
    roundTrip<qlinstall::Product>(folder / "product.json", bytes, qlinstall::decodeProduct);
    roundTrip<qlinstall::PayloadManifest>(folder / "payload-manifest.json", bytes,
                                          qlinstall::decodeManifest);
    return 0;
}
