/*
 * Reads single values from a manifest's JSON text and from a semicolon-separated attribute string
 * without a full parser. A key is found by a text search for the quoted key followed by the next
 * colon, and the first occurrence wins whatever its nesting. Strings and numbers are then scanned
 * from that position. readManifest loads the manifest file under a size limit, and
 * routeKindOfPackage combines reading and string lookup to map the manifest's kind to a number.
 */
#include "ql3d/manifest.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ql3d {
namespace {

// A manifest beside a route file that is larger than 65536 bytes reads as empty, which gives route
// kind -1.
constexpr std::uintmax_t kRouteManifestLimit = 65536;

// Plain decimal: optional sign, digits with at most one '.', the rest ignored. No exponents,
// infinities or NaN; values above 1e12 are refused.
bool parseNumber(const char* p, const char* end, double* out) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) return false;
    double sign = 1.0;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1.0 : 1.0;
        ++p;
        if (p == end) return false;
    }
    double value = 0.0;
    double scale = 0.1;
    bool fraction = false;
    bool digits = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digits = true;
            // For "12.5", value is 12 after the integer digits, then the fraction digit adds 5 ×
            // 0.1, giving 12.5.
            if (fraction) {
                value += (c - '0') * scale;
                scale /= 10.0;
            } else {
                value = value * 10.0 + (c - '0');
            }
            if (value > 1e12) return false;
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            // Parsing stops at the first other character, so "3e5" reads as 3 and "1.2.3" as 1.2.
            break;
        }
    }
    // A lone sign or a lone '.' fails, while "-.5" gives -0.5.
    if (!digits) return false;
    *out = sign * value;
    return true;
}

// Position just after the ':' that follows "key", or npos.
size_t valueStart(const std::string& text, const std::string& key) {
    const std::string pattern = "\"" + key + "\"";
    const size_t at = text.find(pattern);
    if (at == std::string::npos) return std::string::npos;
    // The colon only has to come somewhere after the key; whatever lies in between is skipped.
    const size_t colon = text.find(':', at + pattern.size());
    return colon == std::string::npos ? colon : colon + 1;
}

}  // namespace

bool manifestString(const std::string& text, const std::string& key, std::string* out) {
    const size_t start = valueStart(text, key);
    if (start == std::string::npos) return false;
    // The value is the text after the next double quote, so for "base2d": "maps" the result is
    // maps.
    const size_t quote = text.find('"', start);
    if (quote == std::string::npos) return false;
    std::string value;
    for (size_t i = quote + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (out) *out = std::move(value);
            return true;
        }
        // A backslash keeps the following character literally: \" becomes a quote and \n becomes
        // the letter n. A backslash at the very end fails.
        if (c == '\\') {
            if (++i == text.size()) return false;
            value.push_back(text[i]);
        } else {
            value.push_back(c);
        }
    }
    // An unterminated string fails and leaves out unchanged.
    return false;
}

bool manifestNumber(const std::string& text, const std::string& key, double* out) {
    const size_t start = valueStart(text, key);
    if (start == std::string::npos) return false;
    // Only 32 characters past the colon are scanned, and only spaces and tabs are skipped, so a
    // value on the next line is not read.
    const size_t len = std::min<size_t>(32, text.size() - start);
    double value = 0.0;
    if (!parseNumber(text.data() + start, text.data() + start + len, &value)) return false;
    if (out) *out = value;
    return true;
}

bool ql3dAttribute(const char* attributes, const std::string& key, std::string* out) {
    // The text must begin with "ql3d1;"; after that come key=value entries separated by ';'.
    if (attributes == nullptr || std::strncmp(attributes, "ql3d1;", 6) != 0) return false;
    const char* p = attributes + 6;
    while (*p != '\0') {
        const char* end = std::strchr(p, ';');
        if (end == nullptr) end = p + std::strlen(p);
        const size_t len = static_cast<size_t>(end - p);
        // The key must be followed directly by '=', so key "w" does not match "width=3". The first
        // match wins, and "w=" yields an empty value.
        if (len > key.size() && std::memcmp(p, key.data(), key.size()) == 0 &&
            p[key.size()] == '=') {
            if (out) out->assign(p + key.size() + 1, end);
            return true;
        }
        p = *end == ';' ? end + 1 : end;
    }
    return false;
}

double ql3dNumber(const char* attributes, const std::string& key, double fallback) {
    std::string value;
    if (!ql3dAttribute(attributes, key, &value)) return fallback;
    double number = 0.0;
    // Trailing text is ignored, so "2.5px" yields 2.5; an empty or non-numeric value gives the
    // fallback.
    if (!parseNumber(value.data(), value.data() + value.size(), &number) ||
        !std::isfinite(number)) {
        return fallback;
    }
    return number;
}

std::string readManifest(const std::string& folder, std::uintmax_t limit) {
    const std::filesystem::path file = std::filesystem::path(folder) / "quorlam3d.json";
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // A missing file, a failed size query or an oversized file yields an empty string, which every
    // lookup treats as a manifest without keys.
    if (ec || size > limit) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // Read one byte more than allowed, so a file that grew after the size query is refused
    // without being read whole.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || static_cast<std::uintmax_t>(in.gcount()) > limit) return {};
    // A file that shrank after the size query is accepted at its shorter length.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Returns 0 for road, 1 for rail and 2 for flight. It returns -1 when the manifest is missing or
// oversized, lacks kind, or names any other kind.
int routeKindOfPackage(const std::string& routeFile) {
    const std::string text =
        readManifest(std::filesystem::path(routeFile).parent_path().string(), kRouteManifestLimit);
    std::string kind;
    if (!manifestString(text, "kind", &kind)) return -1;
    if (kind == "road") return 0;
    if (kind == "rail") return 1;
    if (kind == "flight") return 2;
    return -1;
}

}  // namespace ql3d
