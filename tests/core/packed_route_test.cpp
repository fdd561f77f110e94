/*
 * Feeds ql::ImportedRoute::loadPacked a valid packed text and altered copies of it. Each text must
 * give its expected result: success, one of three format messages, or a QLD or size error. The
 * header "QLR1:" + 8 hex + ":" + 8 hex + ":" is 23 characters long, so its colons sit at indexes
 * 13 and 22 and the data starts at index 23. A failure must leave the route invalid with empty
 * packed text.
 */
#include "ql/imported_route.hpp"
#include "qltest/route_package.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kBadText = "Ungueltiger oder zu grosser portabler Routen-Snapshot.";
const char* const kBadLengths = "Widerspruechliche Laengen im portablen Routen-Snapshot.";
const char* const kBadHex = "Ungueltige Hexdaten im portablen Routen-Snapshot.";
const std::string kLoaded = "(loaded)";

// Builds the text from in-memory buffers through loadSnapshot, without touching the file system.
std::string validText() {
    ql::ImportedRoute r;
    EXPECT_TRUE(r.loadSnapshot(qltest::routeFile(qltest::sampleRoutePoints()).bytes(),
                               qltest::stationsFile(qltest::sampleStations()).bytes()));
    return r.packed;
}

// Returns kLoaded on success, so success and each error message compare in the same column of
// cases.
std::string unpack(const std::string& text) {
    ql::ImportedRoute r;
    std::string error;
    if (r.loadPacked(text, &error)) return kLoaded;
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.packed.empty());
    return error;
}

// A header for the two sizes, followed by `hexChars` zero digits.
std::string zeros(const char* header, size_t hexChars) {
    return header + std::string(hexChars, '0');
}

TEST(PackedRoute, HostileTextsFailCleanly) {
    const std::string valid = validText();
    const std::string sizes = valid.substr(0, 23);
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    std::string wrongPrefix = valid;
    wrongPrefix[3] = '2';
    std::string noColon13 = valid;
    noColon13[13] = '0';
    std::string noColon22 = valid;
    noColon22[22] = '0';
    std::string badRouteHex = valid;
    badRouteHex[23] = 'g';
    std::string badStationHex = valid;
    badStationHex.back() = 'x';
    std::string badSizeDigit = valid;
    badSizeDigit[12] = 'g';
    // Swapping the two size fields keeps the total length valid but splits the data at the wrong
    // byte.
    std::string swapped =
        "QLR1:" + valid.substr(14, 8) + ":" + valid.substr(5, 8) + ":" + valid.substr(23);
    // A text above 4194304 characters or a malformed prefix or colon gives kBadText. Sizes that
    // are malformed, over 64 MiB, over 2097140 bytes together, or at odds with the data length
    // give kBadLengths. In "4194304 characters", 0x100000 + 0xffff4 = 2097140 bytes need 4194280
    // digits, not 4194281. With the lengths right, 4194280 zero digits decode but fail as QLD.
    const std::vector<Case> cases = {
        {"valid", valid, kLoaded},
        {"empty", "", kBadText},
        {"prefix only", "QLR1:", kBadText},
        {"22 characters", valid.substr(0, 22), kBadText},
        {"other prefix", wrongPrefix, kBadText},
        {"lower-case prefix", "qlr1:" + valid.substr(5), kBadText},
        {"no colon at 13", noColon13, kBadText},
        {"no colon at 22", noColon22, kBadText},
        {"above 4 MiB", zeros("QLR1:00100000:000ffffa:", 4194282), kBadText},
        {"header only", sizes, kBadLengths},
        {"truncated by one byte", valid.substr(0, valid.size() - 2), kBadLengths},
        {"truncated by one digit", valid.substr(0, valid.size() - 1), kBadLengths},
        {"one byte too many", valid + "00", kBadLengths},
        {"bad size digit", badSizeDigit, kBadLengths},
        {"sign in a size", zeros("QLR1:+0000001:00000001:", 4), kBadLengths},
        {"space in a size", zeros("QLR1: 0000001:00000001:", 4), kBadLengths},
        {"huge sizes", zeros("QLR1:ffffffff:ffffffff:", 16), kBadLengths},
        {"route above 64 MiB", zeros("QLR1:04000001:00000000:", 0), kBadLengths},
        {"sizes summing above the limit", zeros("QLR1:00100000:000ffff5:", 0), kBadLengths},
        {"4194304 characters", zeros("QLR1:00100000:000ffff4:", 4194281), kBadLengths},
        {"bad route digit", badRouteHex, kBadHex},
        {"bad stations digit", badStationHex, kBadHex},
        {"sign in the data", zeros("QLR1:00000001:00000001:", 2) + "+0", kBadHex},
        {"zero-byte files",
         "QLR1:00000000:00000000:", "Routendatei ist unvollstaendig oder groesser als 64 MiB."},
        {"largest text, zero bytes", zeros("QLR1:00100000:000ffff4:", 4194280),
         "Ungueltiges QLD-Routenformat."},
        {"sizes swapped", swapped, "Ungueltiges QLD-Routenformat."},
    };
    for (const Case& c : cases) EXPECT_EQ(unpack(c.text), c.message) << c.what;
}

}  // namespace
