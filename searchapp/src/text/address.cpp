/*
 * Validates HTTPS service addresses and builds search URLs. isHttpsAddress checks the characters,
 * the scheme, and the host and port with the local helpers. percentEncode and photonSearchAddress
 * turn a typed search text into the query URL.
 */
#include "qlsearch/address.hpp"

namespace qlsearch {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts one to five digits with a value from 1 to 65535: "443" passes, while "0", "65536" and an
// empty port fail.
bool validPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Host, optionally "[v6]", then an optional ":port".
bool validAuthority(std::string_view authority) {
    // An '@' would introduce user info, so it is refused outright.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    std::string_view rest;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        // close < 2 rejects "[]"; the text inside the brackets is not checked.
        if (close == std::string_view::npos || close < 2) return false;
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
    } else {
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            rest = authority.substr(colon);
        }
    }
    if (host.empty()) return false;
    if (!rest.empty()) return validPort(rest.substr(1));
    return true;
}

}  // namespace

bool isHttpsAddress(std::string_view address, bool refuseQueryAndFragment) {
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return false;
        if (refuseQueryAndFragment && (c == '?' || c == '#')) return false;
    }
    if (address.size() < 8 || !equalsIgnoringCase(address.substr(0, 8), "https://")) return false;
    const std::string_view afterScheme = address.substr(8);
    return validAuthority(afterScheme.substr(0, afterScheme.find_first_of("/?#")));
}

// Keeps unreserved ASCII and writes every other byte as upper-case %XX, so "a b" becomes "a%20b".
std::string percentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

std::string photonSearchAddress(std::string_view base, std::string_view text) {
    size_t authorityEnd = base.size();
    const size_t schemeEnd = base.find("://");
    if (schemeEnd != std::string_view::npos) {
        authorityEnd = base.find_first_of("/?#", schemeEnd + 3);
        if (authorityEnd == std::string_view::npos) authorityEnd = base.size();
    }
    return std::string(base.substr(0, authorityEnd)) + "/api/?q=" + percentEncode(text) +
           "&limit=8&lang=de";
}

}  // namespace qlsearch
