/*
 * Tests the record decoders in qlinstall/records: decodeProduct reads product.json into a Product,
 * decodeManifest reads the payload manifest, checkProductName accepts only a single plain path
 * component, and jsonData writes sorted, indented JSON. Failures are checked through the text of
 * the exception: missing members, wrong types, parse errors, sizes outside an unsigned 64-bit
 * integer and nesting deeper than 64 levels. A missing file fails with the filesystem's own error.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/records.hpp"
#include "qlinstall/system.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// "extra" is not a Product member; decoding must skip it without failing.
const char* const kProduct = R"({"id": "quorlam3d", "name": "Quorlam 3D", "version": "1.2",
  "payloadRoot": "Quorlam3D", "payloadSHA256": "ab", "message": "Hallo", "extra": 5})";

TEST(Records, ProductDecodesAllMembersAndIgnoresOthers) {
    qltest::TempDir dir;
    qltest::writeText(dir / "product.json", kProduct);
    const qlinstall::Product p = qlinstall::decodeProduct(dir / "product.json");
    EXPECT_EQ(p.id, "quorlam3d");
    EXPECT_EQ(p.name, "Quorlam 3D");
    EXPECT_EQ(p.version, "1.2");
    EXPECT_EQ(p.payloadRoot, "Quorlam3D");
    EXPECT_EQ(p.payloadSHA256, "ab");
    EXPECT_EQ(p.message, "Hallo");
}

// One malformed record, with the text its error description must contain.
struct BadRecord {
    const char* name;
    bool product;
    const char* json;
    const char* mentions;  // part of the decoder's description
};

class BadRecords : public testing::TestWithParam<BadRecord> {};

// Any std::exception counts; if nothing throws, description stays empty, find returns npos and the
// expectation fails.
TEST_P(BadRecords, FailWithTheDecodersError) {
    qltest::TempDir dir;
    qltest::writeText(dir / "record.json", GetParam().json);
    std::string description;
    try {
        if (GetParam().product) {
            qlinstall::decodeProduct(dir / "record.json");
        } else {
            qlinstall::decodeManifest(dir / "record.json");
        }
    } catch (const std::exception& e) {
        description = e.what();
    }
    EXPECT_NE(description.find(GetParam().mentions), std::string::npos) << description;
}

// Every size that is not a whole number from 0 to 2^64-1 is refused with a message naming the
// member and the file key: text, negative, fractional, 1e30, and 2^64, one past the largest
// unsigned 64-bit value.
const BadRecord kBadRecords[] = {
    {"ProductWithoutMessage", true,
     R"({"id": "q", "name": "n", "version": "v", "payloadRoot": "r", "payloadSHA256": "s"})",
     "message"},
    {"ProductWithNumberVersion", true,
     R"({"id": "q", "name": "n", "version": 1, "payloadRoot": "r", "payloadSHA256": "s",
        "message": "m"})",
     "type must be string"},
    {"ProductNotJson", true, "{", "parse error"},
    {"ManifestWithoutSymlinks", false, R"({"files": {}})", "symlinks"},
    {"SizeAsText", false, R"({"files": {"a": {"sha256": "x", "size": "12"}}, "symlinks": {}})",
     "\"size\" von \"a\""},
    {"SizeNegative", false, R"({"files": {"a": {"sha256": "x", "size": -1}}, "symlinks": {}})",
     "\"size\" von \"a\""},
    {"SizeFraction", false, R"({"files": {"a": {"sha256": "x", "size": 1.5}}, "symlinks": {}})",
     "\"size\" von \"a\""},
    {"SizeHuge", false, R"({"files": {"a": {"sha256": "x", "size": 1e30}}, "symlinks": {}})",
     "\"size\" von \"a\""},
    {"SizeTwoToThe64", false,
     R"({"files": {"a": {"sha256": "x", "size": 18446744073709551616}}, "symlinks": {}})",
     "\"size\" von \"a\""},
};

INSTANTIATE_TEST_SUITE_P(Records, BadRecords, testing::ValuesIn(kBadRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// One nesting depth to feed the decoder, for the manifest or the product.
struct Nesting {
    const char* name;
    bool product;
    size_t arrays;         // nested arrays around the value of "files" or "name"
    const char* mentions;  // part of the description
};

// Lets GoogleTest print a case by its name instead of dumping the raw bytes of the struct.
void PrintTo(const Nesting& n, std::ostream* os) { *os << n.name; }

class DeepRecords : public testing::TestWithParam<Nesting> {};

// The record's own object is one level, so 63 arrays inside reach the limit of 64 and the
// decoder goes on to its type check; one more is refused while reading, with the file named,
// and 150,000 levels (whose copy overflowed the stack) the same way.
TEST_P(DeepRecords, AreRefusedBeyondSixtyFourLevels) {
    const Nesting& n = GetParam();
    qltest::TempDir dir;
    // For arrays = 2 this builds "[[]]", so the value sits arrays levels below the record's
    // object.
    const std::string deep = std::string(n.arrays, '[') + std::string(n.arrays, ']');
    const fs::path file = dir / (n.product ? "product.json" : "payload-manifest.json");
    // Only the member under test is nested. With 63 arrays the depth is 64 and the decoder gets as
    // far as its type check; with 64 it is 65 and reading stops.
    qltest::writeText(file, n.product ? R"({"id": "q", "name": )" + deep + "}"
                                      : R"({"symlinks": {}, "files": )" + deep + "}");
    std::string description;
    try {
        if (n.product) {
            qlinstall::decodeProduct(file);
        } else {
            qlinstall::decodeManifest(file);
        }
    } catch (const std::exception& e) {
        description = e.what();
    }
    EXPECT_NE(description.find(n.mentions), std::string::npos) << description;
}

// The product has no one-beyond case of its own; the 150,000-level product case checks the same
// refusal, with the file name in front.
const Nesting kNestings[] = {
    {"ManifestAtTheLimit", false, 63, "type must be object"},
    {"ManifestOneBeyond", false, 64,
     "payload-manifest.json: Die Daten sind tiefer als 64 Ebenen verschachtelt."},
    {"ManifestHundredFiftyThousand", false, 150000,
     "payload-manifest.json: Die Daten sind tiefer als 64 Ebenen verschachtelt."},
    {"ProductAtTheLimit", true, 63, "type must be string"},
    {"ProductHundredFiftyThousand", true, 150000,
     "product.json: Die Daten sind tiefer als 64 Ebenen verschachtelt."},
};

INSTANTIATE_TEST_SUITE_P(Records, DeepRecords, testing::ValuesIn(kNestings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Records, MissingFileFailsWithTheSystemsError) {
    qltest::TempDir dir;
    // The file is never created, so decodeProduct fails while opening it, before any JSON is
    // parsed.
    EXPECT_THROW(qlinstall::decodeProduct(dir / "product.json"), std::filesystem::filesystem_error);
}

TEST(Records, ManifestKeepsLargestSizeAndLinks) {
    qltest::TempDir dir;
    // 18446744073709551615 is 2^64-1, the largest size that must still decode exactly.
    qltest::writeText(dir / "m.json", R"({"files": {"a/b": {"sha256": "x",
        "size": 18446744073709551615}}, "symlinks": {"l": "a/b"}})");
    const qlinstall::PayloadManifest m = qlinstall::decodeManifest(dir / "m.json");
    EXPECT_EQ(m.files.at("a/b").size, 18446744073709551615ull);
    EXPECT_EQ(m.symlinks.at("l"), "a/b");
}

TEST(Records, ProductNameMustBeOnePlainName) {
    // Empty, dot, dot-dot and any name with a slash are refused, so a name can never leave or
    // climb out of the folder it is joined to.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/x"}) {
        qlinstall::Product p;
        p.name = bad;
        EXPECT_THROW(
            {
                try {
                    qlinstall::checkProductName(p);
                } catch (const qlinstall::InstallError& e) {
                    EXPECT_EQ(e.message, "Unbekanntes Produkt.");
                    // Rethrown so EXPECT_THROW also sees that the exception type is InstallError.
                    throw;
                }
            },
            qlinstall::InstallError)
            << bad;
    }
    qlinstall::Product good;
    good.name = "Quorlam 3D";
    EXPECT_NO_THROW(qlinstall::checkProductName(good));
}

TEST(Records, JsonIsPrettySortedWithPlainSlashes) {
    const std::string text = qlinstall::jsonData({{"b", "/x/y"}, {"a", true}});
    // Keys come out sorted ("a" before "b"), indented by two spaces, with slashes unescaped and no
    // trailing newline.
    EXPECT_EQ(text, "{\n  \"a\": true,\n  \"b\": \"/x/y\"\n}");
}

}  // namespace
