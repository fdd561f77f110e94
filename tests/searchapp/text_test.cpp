/*
 * Tests the app's text helpers: slugs, trimming and UTF-16 lengths, bounded display of texts,
 * HTTPS address checks and search URLs, parsing of search replies into hits, and the error digests
 * taken from import and route logs. Most tests run tables of inputs and expected outputs in a
 * loop, naming the failing row with SCOPED_TRACE or a streamed input. Two local helpers, a UTF-8
 * well-formedness check and a code point counter, verify the shown texts without using the
 * functions under test. The file-based digest tests write real logs into a temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "qlsearch/address.hpp"
#include "qlsearch/hits.hpp"
#include "qlsearch/log_digest.hpp"
#include "qlsearch/slug.hpp"
#include "qlsearch/text.hpp"
#include "qltest/temp_dir.hpp"

namespace {

// Slugs are lower-case ASCII. Accented letters fold to their base letter, and any other run of
// characters becomes a single dash, so " / " gives one dash and ß gives stra-e. Dashes are trimmed
// at both ends, the length is cut to 42, and an empty result becomes "ort".
TEST(Slug, FoldsCutsAndFallsBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"Köln", "koln"},
        {"München-Süd", "munchen-sud"},
        {"  Île-de-France  ", "ile-de-france"},
        {"São Paulo / SP", "sao-paulo-sp"},
        {"東京", "ort"},
        {"", "ort"},
        {"---", "ort"},
        {"Straße 12", "stra-e-12"},
        // 41 letters, a dash, then more: the dash is the 42nd character and is dropped.
        {std::string(41, 'a') + " bbbb", std::string(41, 'a')},
        {std::string(50, 'x'), std::string(42, 'x')},
    };
    for (const auto& [text, slug] : cases) EXPECT_EQ(qlsearch::QLSlug(text), slug) << text;
}

TEST(Text, TrimsUnicodeSpaceAndCountsUtf16Units) {
    EXPECT_EQ(qlsearch::trimmed(" \t\n\xC2\xA0Ulm\xE2\x80\xA8 "), "Ulm");
    EXPECT_EQ(qlsearch::trimmed("  "), "");
    EXPECT_EQ(qlsearch::QLText(nlohmann::json(5)), "");
    EXPECT_EQ(qlsearch::QLText(nlohmann::json(" a b ")), "a b");
    // utf16Length counts UTF-16 code units: ö is one unit, so Köln is 4. fill replaces %@ and %lu
    // in order and does not rescan inserted text, so the value 50%@ stays literal.
    EXPECT_EQ(qlsearch::utf16Length("K\xC3\xB6ln"), 4u);
    EXPECT_EQ(qlsearch::utf16Length("\xF0\x9F\x98\x80"), 2u);  // one emoji, a surrogate pair
    EXPECT_EQ(qlsearch::fill("%@ und %lu %@", {"50%@", "3", "x"}), "50%@ und 3 x");
}

// Well-formed UTF-8 by the standard's table of byte ranges, checked apart from the code under test.
bool wellFormed(const std::string& text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t pos = 0; pos < text.size();) {
        const unsigned char lead = byte(pos);
        size_t length = 1;
        // low and high bound only the second byte. The lead bytes E0, ED, F0 and F4 narrow that
        // range to exclude overlong forms, encoded surrogates and values above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead <= 0x7F) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3, low = 0xA0;
        } else if (lead == 0xED) {
            length = 3, high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            length = 3;
        } else if (lead == 0xF0) {
            length = 4, low = 0x90;
        } else if (lead == 0xF4) {
            length = 4, high = 0x8F;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is ill-formed.
        if (text.size() - pos < length) return false;
        if (length > 1 && (byte(pos + 1) < low || byte(pos + 1) > high)) return false;
        // Third and fourth bytes are ordinary continuation bytes for every lead.
        for (size_t i = 2; i < length; ++i)
            if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return false;
        pos += length;
    }
    return true;
}

// Code points of a valid UTF-8 text.
size_t codePoints(const std::string& text) {
    size_t count = 0;
    // Every byte that is not a continuation byte starts a code point. The count is only exact for
    // valid UTF-8, which the test checks alongside it.
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Shown texts hold at most 300 characters, "…" last when cut; a cut prefers the start of a
// character cluster but never waits for the end of an endless one. They are always valid UTF-8:
// each maximal invalid subsequence shows as one U+FFFD and counts as one character.
TEST(Text, ShownTextIsBounded) {
    const std::string accent = "\xCC\x81";
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string truncated = "\xE2\x82";  // the front of a three-byte sequence
    // One, two, three and four bytes, U+FFFD itself and U+10FFFF: 6 characters.
    const std::string mixed = "a\xC3\xB6\xE2\x82\xAC" + emoji + replacement + "\xF4\x8F\xBF\xBF";
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"short", "K\xC3\xB6ln", "K\xC3\xB6ln"},
        {"empty", "", ""},
        {"exactly the bound", std::string(300, 'a'), std::string(300, 'a')},
        {"one more", std::string(301, 'a'), std::string(299, 'a') + ellipsis},
        {"combining marks count", "e" + repeated(accent, 300),
         "e" + repeated(accent, 298) + ellipsis},
        {"one endless cluster", "e" + repeated(accent, 60000),
         "e" + repeated(accent, 298) + ellipsis},
        {"accented letter at the cut", std::string(298, 'a') + "e" + accent + accent + "bbb",
         std::string(298, 'a') + ellipsis},
        {"long cluster after a letter", "ae" + repeated(accent, 500),
         "ae" + repeated(accent, 297) + ellipsis},
        {"surrogate pairs", repeated(emoji, 400), repeated(emoji, 299) + ellipsis},
        {"pairs after one unit", "a" + repeated(emoji, 400), "a" + repeated(emoji, 298) + ellipsis},
        {"a lone invalid byte", "\xFF", replacement},
        {"an encoded surrogate", "Ab\xED\xA0\x80", "Ab" + repeated(replacement, 3)},
        {"300 invalid bytes", std::string(300, '\xFF'), repeated(replacement, 300)},
        {"301 invalid bytes, 151 subsequences", repeated(truncated, 150) + "\xFF",
         repeated(replacement, 151)},
        {"301 truncated sequences", repeated(truncated, 301),
         repeated(replacement, 299) + ellipsis},
        {"truncated sequence at the end", "K\xC3\xB6ln\xF0\x9F\x98", "K\xC3\xB6ln" + replacement},
        {"overlong encodings", "/\xC0\xAF/\xE0\x80\xAF/\xF0\x80\x80\xAF",
         "/" + repeated(replacement, 2) + "/" + repeated(replacement, 3) + "/" +
             repeated(replacement, 4)},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", repeated(replacement, 4)},
        {"valid 300 characters unchanged", repeated(mixed, 50), repeated(mixed, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = qlsearch::shownText(c.text);
        EXPECT_EQ(shown, c.shown);
        // The local helpers recheck each result, so a wrong expectation in the table cannot hide
        // broken UTF-8 or an overlong result.
        EXPECT_TRUE(wellFormed(shown));
        EXPECT_LE(codePoints(shown), 300u);
    }
    // Bytes that are not UTF-8 come out as replacement characters, never as broken text.
    const std::string invalid = qlsearch::shownText(std::string(400, '\xFF'));
    EXPECT_TRUE(wellFormed(invalid));
    EXPECT_LE(codePoints(invalid), 300u);
    EXPECT_EQ(invalid.substr(invalid.size() - 3), ellipsis);
}

// The second argument checks a route address, which also rejects a query or a fragment. Both forms
// reject a missing host, user info, ports outside 1 to 65535, empty or non-numeric ports, spaces,
// control bytes, non-ASCII hosts and other schemes. Scheme and host may be in any case.
TEST(Address, StrictHttpsCheck) {
    struct Case {
        const char* address;
        bool service;
        bool route;
    };
    const Case cases[] = {
        {"https://photon.example", true, true},
        {"HTTPS://Photon.Example/api", true, true},
        {"https://router.example:8443/routed-car/route/v1/driving", true, true},
        {"https://[::1]:443/x", true, true},
        {"https://overpass.example/api/interpreter?x=1", true, false},
        {"https://overpass.example/api#top", true, false},
        {"http://photon.example", false, false},
        {"https:photon.example", false, false},
        {"https://", false, false},
        {"https:///path", false, false},
        {"https://user@host.example", false, false},
        {"https://user:pw@host.example/", false, false},
        {"https://host.example:0/", false, false},
        {"https://host.example:65536/", false, false},
        {"https://host.example:/", false, false},
        {"https://host.example:8a/", false, false},
        {"https://host .example/", false, false},
        {"https://host.example/\x01", false, false},
        {"https://hóst.example/", false, false},
        {"ftp://host.example", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qlsearch::isHttpsAddress(c.address), c.service) << c.address;
        EXPECT_EQ(qlsearch::isHttpsAddress(c.address, true), c.route) << c.address;
    }
}

TEST(Address, SearchAddressEncodesEveryReservedByte) {
    // The base's path, query and fragment are dropped, and /api/ is appended with the encoded
    // query, limit=8 and lang=de. percentEncode leaves only letters, digits and -._~ as they are
    // and encodes each UTF-8 byte separately.
    EXPECT_EQ(qlsearch::photonSearchAddress("https://photon.example/old?x#y", "A&B=C#D+E"),
              "https://photon.example/api/?q=A%26B%3DC%23D%2BE&limit=8&lang=de");
    EXPECT_EQ(qlsearch::percentEncode("Köln -._~ 100 %"), "K%C3%B6ln%20-._~%20100%20%25");
}

// Joins raw JSON fragments without quoting them, so callers can inject malformed values such as a
// quoted number.
std::string feature(const std::string& geometry, const std::string& properties) {
    return R"({"type":"Feature","geometry":)" + geometry + R"(,"properties":)" + properties + "}";
}

std::string point(const std::string& lon, const std::string& lat) {
    return R"({"type":"Point","coordinates":[)" + lon + "," + lat + "]}";
}

// Three entries survive. Ulm. The point at exactly 180, -90, since the bounds are inclusive. The
// last feature. A longitude past 180, a single coordinate, a text coordinate, a LineString and the
// bare 7 are skipped. With no name, the search text becomes the name. Ulm's detail shows street
// and number, then the country, then latitude and longitude with four decimals, leaving out city
// and state. A postcode alone precedes the coordinates, and -0.00004 prints as -0.0000. The hit
// keeps the full feature, properties included.
TEST(Hits, SkipRulesNamesAndDetails) {
    const std::string reply =
        R"({"features":[)" +
        feature(point("9.99", "48.4"),
                R"({"name":"Ulm","street":"Hauptstraße","housenumber":"5","city":"Ulm",)"
                R"("country":"Deutschland","state":"Deutschland"})") +
        "," + feature(point("180", "-90"), R"({})") + "," +
        feature(point("180.0001", "0"), R"({"name":"x"})") + "," +
        feature(R"({"type":"Point","coordinates":[1]})", R"({"name":"x"})") + "," +
        feature(point("\"1\"", "2"), R"({"name":"x"})") + "," +
        feature(R"({"type":"LineString","coordinates":[1,2]})", R"({"name":"x"})") + "," +
        R"(7,)" + feature(point("-0.00004", "1.23456"), R"({"name":" ","postcode":"89073"})") +
        "]}";
    std::vector<qlsearch::Hit> hits;
    ASSERT_TRUE(qlsearch::parseHits(reply, "Suchtext", &hits));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].name, "Ulm");
    EXPECT_EQ(hits[0].detail, "Hauptstraße 5, Deutschland · 48.4000, 9.9900");
    EXPECT_EQ(hits[1].name, "Suchtext");
    EXPECT_EQ(hits[1].detail, "-90.0000, 180.0000");
    EXPECT_EQ(hits[2].detail, "89073 · 1.2346, -0.0000");
    EXPECT_EQ(hits[0].feature["properties"]["street"], "Hauptstraße");
}

TEST(Hits, AtMostEightAndUnreadableReplies) {
    std::string reply = R"({"features":[)";
    // Of the 12 features, only the first eight in reply order become hits.
    for (int i = 0; i < 12; ++i)
        reply += (i ? "," : "") + feature(point(std::to_string(i), "1"), R"({"name":"n)" +
                                                                             std::to_string(i) +
                                                                             "\"}");
    reply += "]}";
    std::vector<qlsearch::Hit> hits;
    ASSERT_TRUE(qlsearch::parseHits(reply, "q", &hits));
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits[7].name, "n7");

    // Nesting here is 72 deep: the object, the features array and 70 more arrays. The other
    // failures are empty text, a top-level array, features that are not an array, truncated JSON,
    // and an object with no features key.
    const std::string deep = R"({"features":[)" + std::string(70, '[') + std::string(70, ']') + "]}";
    const std::string unreadable[] = {"", "[]", "{\"features\":{}}", "{\"features\":[", deep,
                                      "{\"a\":\"[[[[\"}"};
    for (const std::string& body : unreadable)
        EXPECT_FALSE(qlsearch::parseHits(body, "q", &hits)) << body.substr(0, 40);
    // Brackets inside strings do not count as nesting.
    EXPECT_TRUE(qlsearch::parseHits(R"({"features":[],"x":")" + std::string(100, '[') + "\"}",
                                    "q", &hits));
}

// A raw NUL is never part of JSON: wherever it stands, the reply is unreadable, while the same
// reply without it reads.
TEST(Hits, AReplyWithANulByteIsUnreadable) {
    using namespace std::string_literals;
    const std::string html = "<html><body>502 Bad Gateway</body></html>";
    const std::string found =
        R"({"features":[)" + feature(point("9.99", "48.4"), R"({"name":"Ulm"})") + "]}";
    struct Case {
        const char* what;
        std::string json;
        std::string withNul;
        size_t hits;
    };
    const Case cases[] = {
        {"no hits, then a page", R"({"features":[]})", R"({"features":[]})"s + '\0' + html, 0},
        {"hits, then a page", found, found + '\0' + html, 1},
        {"hits, then the byte alone", found, found + '\0', 1},
        {"inside a string", R"({"features":[],"x":"ab"})",
         R"({"features":[],"x":"a)"s + '\0' + "b\"}", 0},
        {"between tokens", R"({"features":[]})", R"({"features":)"s + '\0' + "[]}", 0},
        {"in front", R"({"features":[]})", '\0' + R"({"features":[]})"s, 0},
    };
    // Each row first parses without the NUL to show the rest is valid. The failing parse must also
    // empty the vector that the first call filled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qlsearch::Hit> hits;
        ASSERT_TRUE(qlsearch::parseHits(c.json, "q", &hits));
        EXPECT_EQ(hits.size(), c.hits);
        EXPECT_FALSE(qlsearch::parseHits(c.withNul, "q", &hits));
        EXPECT_TRUE(hits.empty());
        nlohmann::json value;
        EXPECT_FALSE(qlsearch::parseNetworkJson(c.withNul, &value));
    }
}

// placeDigest takes the text after the last FEHLER: marker, or the whole line when there is none.
// It masks https addresses in any case as [Datendienst], drops trailing blank lines and returns
// nothing for text that is not UTF-8. After masking it keeps the last 650 UTF-16 units: 4 plus 646
// of the 700 x.
TEST(LogDigest, Place) {
    struct Case {
        std::string log;
        std::string digest;
    };
    const Case cases[] = {
        {"", ""},
        {"Start\nFEHLER: alt\nFEHLER: Dienst https://a.example/x?y=1 weg\nDetail 2\n\n",
         "Dienst [Datendienst] weg\nDetail 2"},
        {"nur eine Zeile HTTPS://A.example/ende", "nur eine Zeile [Datendienst]"},
        {"FEHLER:\xFF kaputt", ""},
        // The mask comes before the cut: no address front is left visible.
        {"FEHLER: https://" + std::string(700, 'h') + " Grund", "[Datendienst] Grund"},
        {"FEHLER: " + std::string(700, 'x') + "ende", std::string(646, 'x') + "ende"},
    };
    for (const Case& c : cases) EXPECT_EQ(qlsearch::placeDigest(c.log), c.digest) << c.log.substr(0, 30);
    // A cut inside a surrogate pair drops the half character.
    std::string emoji;
    for (int i = 0; i < 330; ++i) emoji += "\xF0\x9F\x98\x80";
    // a plus 330 emoji is 661 units, and the last 650 are 325 whole emoji. With b at the end
    // instead, the last 650 units begin inside a pair, so the half is dropped and 649 remain.
    const std::string cut = qlsearch::placeDigest("FEHLER: a" + emoji);
    EXPECT_TRUE(qlsearch::isValidUtf8(cut));
    EXPECT_EQ(qlsearch::utf16Length(cut), 650u);
    const std::string odd = qlsearch::placeDigest("FEHLER: " + emoji + "b");
    EXPECT_TRUE(qlsearch::isValidUtf8(odd));
    EXPECT_EQ(qlsearch::utf16Length(odd), 649u);
}

// routeDigest prefers the last FEHLER: line over later lines and otherwise takes the last
// non-blank line. It trims trailing spaces and the CR, masks only lower-case https addresses,
// keeps the first 500 units of the reason, and reads bytes that are not UTF-8 as Latin-1.
TEST(LogDigest, Route) {
    struct Case {
        std::string tail;
        bool midLine;
        std::string digest;
    };
    const std::string longReason(600, 'r');
    const Case cases[] = {
        {"", false, ""},
        {"eins\nzwei  \n \n", false, "zwei"},
        {"FEHLER: alt\nFEHLER: Router https://r.example/x kaputt\r\nweiter", false,
         "Router [Datendienst] kaputt"},
        // Case-sensitive here: a capitalised scheme stays.
        {"FEHLER: Router Https://r.example/x", false, "Router Https://r.example/x"},
        {"halbe Zeile FEHLER: vorn\nFEHLER: hinten\n", true, "hinten"},
        {"FEHLER: " + longReason, false, std::string(500, 'r')},
        // Latin-1 when the bytes are not UTF-8.
        {"FEHLER: Stra\xDF" "e", false, "Straße"},
        // No line feed at all: the partial character at the front is dropped.
        {"\x80\x80 FEHLER: x", true, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlsearch::routeDigest(c.tail, c.midLine), c.digest) << c.tail.substr(0, 30);
    // A composed character cut by the 500th unit stays whole.
    const std::string composed = "FEHLER: " + std::string(499, 'a') + "e\xCC\x81\xCC\x81" + "z";
    EXPECT_EQ(qlsearch::routeDigest(composed, false),
              std::string(499, 'a') + "e\xCC\x81\xCC\x81");
}

}  // namespace

namespace {

// The digests read the end of real files: a route log of 20,000 bytes starts on its first whole
// line within the last 16 KiB; a place log reads at most its last mebibyte.
TEST(LogDigest, FromFiles) {
    qltest::TempDir dir("digest-test");
    const std::filesystem::path route = dir / "route.log";
    {
        std::ofstream out(route, std::ios::binary);
        out << "FEHLER: ganz vorn\n" << std::string(19000, 'x') << "\n";
        out << "FEHLER: Router https://r.example/a nicht erreichbar, HTTPS://R.example/b auch\n";
        out << std::string(20000 - 19019 - 78 - 1, 'y') << "\n";
    }
    ASSERT_EQ(std::filesystem::file_size(route), 20000u);
    EXPECT_EQ(qlsearch::routeLogDigest(route),
              "Router [Datendienst] nicht erreichbar, HTTPS://R.example/b auch");

    const std::filesystem::path place = dir / "import.log";
    {
        std::ofstream out(place, std::ios::binary);
        // The file is 13 + 1048575 + 8 bytes, so its last mebibyte starts inside the z run and
        // never sees the marker. The digest is then the last 650 units of the long line, ending in
        // zö Ende. A missing file gives an empty digest.
        out << "FEHLER: vorn\n" << std::string((1u << 20) - 1, 'z') << "\xC3\xB6 Ende\n";
    }
    const std::string digest = qlsearch::placeLogDigest(place);
    EXPECT_EQ(qlsearch::utf16Length(digest), 650u);
    EXPECT_EQ(digest.substr(digest.size() - 8), "z\xC3\xB6 Ende");
    EXPECT_EQ(qlsearch::placeLogDigest(dir / "missing.log"), "");
}

}  // namespace
