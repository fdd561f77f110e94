/*
 * Converts the two byte images of a route package to and from the portable hex text described in
 * the header. packRoute writes both sizes as eight hex digits and then every byte as two digits;
 * unpackRoute checks the frame, the sizes and the exact text length before decoding either image.
 */
#include "packed_route.hpp"

#include <cstddef>
#include <cstdint>

namespace ql {

namespace {

// kMaxPackedFileBytes fits this limit: 23 + 2 × 2097140 = 4194303 characters, one under it.
constexpr size_t kMaxTextChars = 4194304;
constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;
constexpr char kDigits[] = "0123456789abcdef";

void appendHex(std::string* out, uint64_t value, int digits) {
    // digits = 8 emits the nibbles at shifts 28, 24, down to 0, most significant first; bits above
    // them are not written.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out->push_back(kDigits[(value >> shift) & 0xFu]);
    }
}

// Value of one hex digit in either case, or -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readSize(const std::string& text, size_t at, uint64_t* size) {
    uint64_t value = 0;
    // Callers read only at offsets 5 and 14 after the length check, so all eight characters exist;
    // eight hex digits cannot overflow a uint64_t.
    for (size_t i = at; i < at + 8; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    *size = value;
    return true;
}

bool decodeHex(const std::string& text, size_t at, size_t count, std::vector<unsigned char>* out) {
    out->resize(count);
    for (size_t i = 0; i < count; ++i) {
        const int high = hexValue(text[at + 2 * i]);
        const int low = hexValue(text[at + 2 * i + 1]);
        if (high < 0 || low < 0) return false;
        (*out)[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

}  // namespace

std::string packRoute(const std::vector<unsigned char>& route,
                      const std::vector<unsigned char>& stations) {
    std::string text;
    text.reserve(kPackedHeaderChars + 2 * (route.size() + stations.size()));
    text += "QLR1:";
    appendHex(&text, route.size(), 8);
    text += ':';
    appendHex(&text, stations.size(), 8);
    text += ':';
    for (const auto* image : {&route, &stations}) {
        for (unsigned char byte : *image) appendHex(&text, byte, 2);
    }
    return text;
}

bool unpackRoute(const std::string& text, std::vector<unsigned char>* route,
                 std::vector<unsigned char>* stations, std::string* error) {
    const auto fail = [&](const char* message) {
        if (error) *error = message;
        return false;
    };
    if (text.size() < kPackedHeaderChars || text.size() > kMaxTextChars ||
        text.compare(0, 5, "QLR1:") != 0 || text[13] != ':' || text[22] != ':') {
        return fail("Ungueltiger oder zu grosser portabler Routen-Snapshot.");
    }
    uint64_t routeBytes = 0;
    uint64_t stationsBytes = 0;
    // Sizes are checked against the text before anything is allocated.
    if (!readSize(text, 5, &routeBytes) || !readSize(text, 14, &stationsBytes) ||
        routeBytes > kMaxFileBytes || stationsBytes > kMaxFileBytes ||
        routeBytes + stationsBytes > kMaxPackedFileBytes ||
        text.size() != kPackedHeaderChars + 2 * (routeBytes + stationsBytes)) {
        return fail("Widerspruechliche Laengen im portablen Routen-Snapshot.");
    }
    const auto routeSize = static_cast<size_t>(routeBytes);
    const auto stationsSize = static_cast<size_t>(stationsBytes);
    if (!decodeHex(text, kPackedHeaderChars, routeSize, route) ||
        !decodeHex(text, kPackedHeaderChars + 2 * routeSize, stationsSize, stations)) {
        return fail("Ungueltige Hexdaten im portablen Routen-Snapshot.");
    }
    return true;
}

}  // namespace ql
