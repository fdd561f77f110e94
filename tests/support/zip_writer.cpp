/*
 * Builds a zip archive in memory. add only queues entries; bytes() writes each one as a stored
 * local header, name and data, builds the matching central-directory record alongside, then
 * appends that directory and its end record. Every integer goes through put16 or put32 low byte
 * first. Sizes and offsets are 32-bit fields and entry counts are 16-bit fields.
 */
#include "support/zip_writer.hpp"

#include <array>

namespace qltest {

namespace {

void put16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xff));
    out->push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string* out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// General-purpose flag bit 11, marking names as UTF-8.
constexpr uint32_t kUtf8Names = 0x0800;
// High byte 3 marks a Unix host, so readers take the mode from the upper half of the external
// attributes; low byte 20 means version 2.0.
constexpr uint32_t kMadeByUnix = (3u << 8) | 20u;
constexpr uint32_t kDosTime = 0;
constexpr uint32_t kDosDate = (44u << 9) | (1u << 5) | 1u;  // 2024-01-01

}  // namespace

uint32_t crc32(const std::string& data) {
    // The table for the reflected CRC-32 polynomial that zip uses is built once, on the first
    // call.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xffffffffu;
    for (const char ch : data) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

void ZipWriter::add(const std::string& name, const std::string& data, uint32_t mode) {
    entries_.push_back({name, data, mode});
}

//   local header, name, data       (per entry)
//   central header, name           (per entry)
//   end of central directory
std::string ZipWriter::bytes() const {
    std::string out;
    std::string central;
    for (const Entry& e : entries_) {
        // The offset is taken before the local header is written, so the central record can point
        // back at it.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(e.data);
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        put32(&out, 0x04034b50);
        put16(&out, 20);
        put16(&out, kUtf8Names);
        put16(&out, 0);  // stored
        put16(&out, kDosTime);
        put16(&out, kDosDate);
        put32(&out, crc);
        // For stored data the compressed and uncompressed sizes are the same.
        put32(&out, size);
        put32(&out, size);
        put16(&out, static_cast<uint32_t>(e.name.size()));
        put16(&out, 0);
        out += e.name;
        out += e.data;

        put32(&central, 0x02014b50);
        put16(&central, kMadeByUnix);
        put16(&central, 20);
        put16(&central, kUtf8Names);
        put16(&central, 0);
        put16(&central, kDosTime);
        put16(&central, kDosDate);
        put32(&central, crc);
        put32(&central, size);
        put32(&central, size);
        put16(&central, static_cast<uint32_t>(e.name.size()));
        put16(&central, 0);  // extra
        put16(&central, 0);  // comment
        put16(&central, 0);  // disk
        put16(&central, 0);  // internal attributes
        // Unix type and permission bits go in the upper 16 bits of the external attributes;
        // kLink's 0120777, for example, marks a symbolic link.
        put32(&central, e.mode << 16);
        put32(&central, offset);
        central += e.name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    // The end record gives disk 0 twice, the entry count twice, the directory's size and offset,
    // and an empty comment.
    put32(&out, 0x06054b50);
    put16(&out, 0);
    put16(&out, 0);
    put16(&out, static_cast<uint32_t>(entries_.size()));
    put16(&out, static_cast<uint32_t>(entries_.size()));
    put32(&out, static_cast<uint32_t>(central.size()));
    put32(&out, centralOffset);
    put16(&out, 0);
    return out;
}

}  // namespace qltest
