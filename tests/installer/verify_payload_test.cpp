/*
 * Tests qlinstall::verifyPayload, which checks the payload archive named in the resources against
 * its manifest and digest and unpacks it into a private run folder, returning the payload root.
 * The HostilePayload suite turns each kHostile row into a crafted archive, manifest or product
 * change. It runs decoding, verification and, for some rows, install through describeRun, and
 * compares the message. It also checks that nothing escaped the run folder. The remaining suites
 * cover a normal unpack, an archive swapped after its digest, skipped AppleDouble files, link
 * texts, UTF-8 names, oversized entries and a disk that fills during unpacking.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/checkpoint.hpp"
#include "qlinstall/digest.hpp"
#include "qlinstall/install.hpp"
#include "qlinstall/install_error.hpp"
#include "qlinstall/payload.hpp"
#include "qlinstall/system.hpp"
#include "qltest/temp_dir.hpp"
#include "support/zip_writer.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <locale.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qltest::ZipWriter;

const std::string kBundle = "Quorlam3D/Quorlam3D.ofx.bundle/";

// Turning the outcome into text, either the exception's what() or "ok", lets each test compare a
// failure by its exact message.
std::string describeRun(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "ok";
}

// A tar archive with a hard link, made with libarchive.
std::string tarWithHardLink() {
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    // A 64 KiB memory buffer holds the whole archive. used receives the number of bytes written.
    std::vector<char> buffer(1 << 16);
    size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, (kBundle + "a").c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, 1);
    archive_write_header(a, e);
    archive_write_data(a, "A", 1);
    // The same entry object is cleared and reused for the second header.
    archive_entry_clear(e);
    archive_entry_set_pathname(e, (kBundle + "h").c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    // The second entry is a hard link to a path outside the archive. It carries no data.
    archive_entry_set_hardlink(e, "/etc/passwd");
    archive_write_header(a, e);
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

struct ArchiveFile {
    std::string name;
    std::string data;
};

// A libarchive write callback: it appends every block to the std::string passed as client data and
// reports the whole size as written.
la_ssize_t appendTo(archive*, void* out, const void* data, size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

// A deflated zip as standard tools write it, made with libarchive. With `utf8Flag` the names
// carry the zip UTF-8 flag (written in C.UTF-8); without it the same bytes go unflagged
// (written in the C locale, where libarchive passes them as they are).
std::string standardZip(const std::vector<ArchiveFile>& files, bool utf8Flag) {
    // The locale is set for this thread only and restored below, because libarchive converts names
    // according to the current LC_CTYPE.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, utf8Flag ? "C.UTF-8" : "C", locale_t{});
    if (locale == locale_t{}) throw std::runtime_error("no locale");
    const locale_t saved = ::uselocale(locale);
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression=deflate");
    if (utf8Flag) archive_write_set_options(a, "zip:hdrcharset=UTF-8");
    // A last-block size of 1 stops libarchive from padding the output to a block size, so the zip
    // ends at its last record.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(a, &out, nullptr, appendTo, nullptr);
    archive_entry* e = archive_entry_new();
    for (const ArchiveFile& f : files) {
        archive_entry_clear(e);
        archive_entry_copy_pathname(e, f.name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(f.data.size()));
        archive_write_header(a, e);
        archive_write_data(a, f.data.data(), f.data.size());
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    ::uselocale(saved);
    ::freelocale(locale);
    return out;
}

// Whether the first entry's local header carries the UTF-8 flag (bit 11).
bool firstNameFlaggedUtf8(const std::string& zip) {
    // The local header has 4 signature bytes, then a 2-byte version, then the little-endian flags
    // at offsets 6 and 7. Bit 11 is therefore bit 3 of byte 7, which is 0x08.
    return zip.size() > 7 && (static_cast<unsigned char>(zip[7]) & 0x08) != 0;
}

struct Hostile {
    const char* name;
    // Called after base, so the entries it adds come after bundle/a. Left null only for the row
    // that sets wholeArchive.
    std::function<void(ZipWriter&, const fs::path& work)> twist;
    std::map<std::string, std::string> files;  // listed besides Quorlam3D.ofx.bundle/a
    std::map<std::string, std::string> links;
    // Entries set over the product description, for example payloadRoot or name. Null means none.
    nlohmann::json productChanges;
    const char* rawSize;  // replaces the listed size of Quorlam3D.ofx.bundle/a when set
    const char* message;  // the whole description, or a part of it for decoder errors
    // Also runs install after verification, for cases expected to be refused only there.
    bool throughInstall = false;
    // Replaces the product's payload digest with the archive's real SHA-256 in upper case.
    bool upperCaseDigest = false;
    bool wholeArchive = false;  // the twist writes the archive alone
};

// Writes the payload root folder, the bundle folder and the one-byte file a. It returns a's
// content so the caller can list it in the manifest.
std::string base(ZipWriter& zip) {
    zip.folder("Quorlam3D/");
    zip.folder(kBundle);
    zip.file(kBundle + "a", "A");
    return "A";
}

const char* const kPath = "Ungültiger Paketpfad.";
const char* const kLink = "Ungültige Dateiverknüpfung im Paket.";
const char* const kDamaged =
    "Das Installationspaket ist beschädigt. Bitte erneut vollständig entpacken.";
const char* const kMissing = "Paketinhalt fehlt.";

const Hostile kHostile[] = {
    {"DotDot", [](ZipWriter& z, const fs::path&) { z.file("../../escaped", "x"); }, {}, {}, {},
     nullptr, kPath},
    {"Absolute",
     [](ZipWriter& z, const fs::path& work) { z.file((work / "escaped").string(), "x"); },
     {}, {}, {}, nullptr, kPath},
    {"Duplicate", [](ZipWriter& z, const fs::path&) { z.file(kBundle + "a", "B"); }, {}, {}, {},
     nullptr, kPath},
    {"LinkToEtc", [](ZipWriter& z, const fs::path&) { z.link(kBundle + "l", "/etc"); }, {},
     {{"Quorlam3D.ofx.bundle/l", "/etc"}}, {}, nullptr, kLink},
    {"ClimbingLink",
     [](ZipWriter& z, const fs::path&) { z.link(kBundle + "l", "../../../escaped"); }, {},
     {{"Quorlam3D.ofx.bundle/l", "../../../escaped"}}, {}, nullptr, kLink},
    {"LinkLeavingTheBundle",
     [](ZipWriter& z, const fs::path&) {
         // "other" is listed, so the only thing wrong here is the link leaving the bundle.
         z.file("Quorlam3D/other", "O");
         z.link(kBundle + "l", "../other");
     },
     {{"other", "O"}}, {{"Quorlam3D.ofx.bundle/l", "../other"}}, {}, nullptr, kLink},
    {"DanglingLink",
     [](ZipWriter& z, const fs::path&) { z.link(kBundle + "l", "../../nowhere"); }, {},
     {{"Quorlam3D.ofx.bundle/l", "../../nowhere"}}, {}, nullptr, kLink},
    // "dot" is the bundle itself, so each "dot/.." climbs where the text reads as staying.
    {"DotLinkChain",
     [](ZipWriter& z, const fs::path&) {
         z.link(kBundle + "dot", ".");
         // Read as text, the six dot parts and the six ".." parts cancel to bundle/escaped. But
         // each "dot" resolves to the bundle itself, so the six ".." climb six levels above it.
         z.link(kBundle + "esc", "dot/dot/dot/dot/dot/dot/../../../../../../escaped");
     },
     {}, {{"Quorlam3D.ofx.bundle/dot", "."},
          {"Quorlam3D.ofx.bundle/esc", "dot/dot/dot/dot/dot/dot/../../../../../../escaped"}},
     {}, nullptr, kLink, true},
    // "a-via" comes first and is judged by where "up" leads.
    {"LinkToALinkThatLeaves",
     [](ZipWriter& z, const fs::path&) {
         // Added before "up" exists, so judging a-via means following "up" as well.
         z.link(kBundle + "a-via", "up");
         z.link(kBundle + "dot", ".");
         // As text this normalises to bundle/escaped, but the two "dot" parts stay in the bundle,
         // so the two ".." leave it.
         z.link(kBundle + "up", "dot/dot/../../escaped");
     },
     {}, {{"Quorlam3D.ofx.bundle/a-via", "up"}, {"Quorlam3D.ofx.bundle/dot", "."},
          {"Quorlam3D.ofx.bundle/up", "dot/dot/../../escaped"}},
     {}, nullptr, kLink, true},
    {"LinkLoop",
     [](ZipWriter& z, const fs::path&) {
         // Each link names the other, so following them never reaches a file or folder.
         z.link(kBundle + "l1", "l2");
         z.link(kBundle + "l2", "l1");
     },
     {}, {{"Quorlam3D.ofx.bundle/l1", "l2"}, {"Quorlam3D.ofx.bundle/l2", "l1"}}, {}, nullptr,
     kLink, true},
    {"LinkToNothing", [](ZipWriter& z, const fs::path&) { z.link(kBundle + "l", "missing"); },
     {}, {{"Quorlam3D.ofx.bundle/l", "missing"}}, {}, nullptr, kLink},
    {"AppleDoubleLink", [](ZipWriter& z, const fs::path&) { z.link(kBundle + "._x", "a"); }, {},
     {}, {}, nullptr, kLink},
    {"PathThroughLink",
     [](ZipWriter& z, const fs::path&) {
         z.folder(kBundle + "sub/");
         z.link(kBundle + "d", "sub");
         // The file's path runs through the link d. The expected message is the path error, not
         // the link error.
         z.file(kBundle + "d/x", "x");
     },
     {{"Quorlam3D.ofx.bundle/sub/x", "x"}}, {{"Quorlam3D.ofx.bundle/d", "sub"}}, {}, nullptr,
     kPath},
    {"CharDevice",
     [](ZipWriter& z, const fs::path&) { z.add(kBundle + "dev", "", ZipWriter::kCharDevice); },
     {}, {}, {}, nullptr,
     "Die Paketprüfung ist fehlgeschlagen: Quorlam3D/Quorlam3D.ofx.bundle/dev"},
    {"BlockDevice",
     [](ZipWriter& z, const fs::path&) { z.add(kBundle + "dev", "", ZipWriter::kBlockDevice); },
     {}, {}, {}, nullptr,
     "Die Paketprüfung ist fehlgeschlagen: Quorlam3D/Quorlam3D.ofx.bundle/dev"},
    // libarchive's zip reader takes a fifo entry for a plain file, which is then not listed.
    {"Fifo", [](ZipWriter& z, const fs::path&) { z.add(kBundle + "p", "", ZipWriter::kFifo); },
     {}, {}, {}, nullptr, "Die Paketprüfung ist fehlgeschlagen: Quorlam3D.ofx.bundle/p"},
    {"Socket",
     [](ZipWriter& z, const fs::path&) { z.add(kBundle + "s", "", ZipWriter::kSocket); }, {}, {},
     {}, nullptr, "Die Paketprüfung ist fehlgeschlagen: Quorlam3D/Quorlam3D.ofx.bundle/s"},
    {"TarWithHardLink", nullptr, {}, {}, {}, nullptr, kDamaged, false, false, true},
    {"UpperCaseDigest", [](ZipWriter&, const fs::path&) {}, {}, {}, {}, nullptr, kDamaged, false,
     true},
    {"Unlisted", [](ZipWriter& z, const fs::path&) { z.file(kBundle + "extra", "E"); }, {}, {},
     {}, nullptr, "Die Paketprüfung ist fehlgeschlagen: Quorlam3D.ofx.bundle/extra"},
    {"Missing", [](ZipWriter&, const fs::path&) {}, {{"Quorlam3D.ofx.bundle/gone", "G"}}, {}, {},
     nullptr, "Das Paket ist unvollständig."},
    {"ListedAppleDoubleFile",
     [](ZipWriter& z, const fs::path&) { z.file(kBundle + "._a", "D"); },
     {{"Quorlam3D.ofx.bundle/._a", "D"}}, {}, {}, nullptr, "Das Paket ist unvollständig."},
    {"Resized", [](ZipWriter&, const fs::path&) {}, {}, {}, {}, "2",
     "Die Paketprüfung ist fehlgeschlagen: Quorlam3D.ofx.bundle/a"},
    {"Changed", [](ZipWriter& z, const fs::path&) { z.file(kBundle + "b", "B"); },
     {{"Quorlam3D.ofx.bundle/b", "C"}}, {}, {}, nullptr,
     "Die Paketprüfung ist fehlgeschlagen: Quorlam3D.ofx.bundle/b"},
    {"SizeText", [](ZipWriter&, const fs::path&) {}, {}, {}, {}, "\"1\"", "\"size\" von"},
    {"SizeNegative", [](ZipWriter&, const fs::path&) {}, {}, {}, {}, "-1", "\"size\" von"},
    {"SizeFraction", [](ZipWriter&, const fs::path&) {}, {}, {}, {}, "1.5", "\"size\" von"},
    {"SizeTwoToThe64", [](ZipWriter&, const fs::path&) {}, {}, {}, {}, "18446744073709551616",
     "\"size\" von"},
    {"PayloadRootClimbs", [](ZipWriter&, const fs::path&) {}, {}, {}, {{"payloadRoot", "../x"}},
     nullptr, kPath},
    {"PayloadRootAbsent", [](ZipWriter&, const fs::path&) {}, {}, {}, {{"payloadRoot", "Nope"}},
     nullptr, kMissing},
    {"PayloadRootIsLink", [](ZipWriter& z, const fs::path&) { z.link("R", "Quorlam3D"); }, {},
     {}, {{"payloadRoot", "R"}}, nullptr, kMissing},
    {"BundleIsLink",
     [](ZipWriter& z, const fs::path&) {
         // The bundle named under payloadRoot "Other" is a link to the real bundle, not a folder,
         // and is expected to count as missing.
         z.folder("Other/");
         z.link("Other/Quorlam3D.ofx.bundle", "../Quorlam3D/Quorlam3D.ofx.bundle");
     },
     {}, {}, {{"payloadRoot", "Other"}}, nullptr, kMissing},
    {"NameClimbs", [](ZipWriter&, const fs::path&) {}, {}, {}, {{"name", "../x"}}, nullptr,
     "Unbekanntes Produkt.", true},
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostilePayload : public testing::TestWithParam<Hostile> {};

// Every item below the folder is a file, a folder or a link.
void expectOnlyPlainItems(const fs::path& folder) {
    // symlink_status keeps links from being followed. Any device, fifo or socket that reached the
    // disk fails the check.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const fs::file_type t = e.symlink_status().type();
        EXPECT_TRUE(t == fs::file_type::regular || t == fs::file_type::directory ||
                    t == fs::file_type::symlink)
            << e.path();
    }
}

TEST_P(HostilePayload, IsRefusedAndNothingLeavesThePrivateFolder) {
    const Hostile& h = GetParam();
    qltest::TempDir work;
    const fs::path resources = work / "res";
    const fs::path tempBase = work / "tmp";
    fs::create_directories(tempBase);

    std::string zip;
    // A copy, because the table row is const and bundle/a is added below.
    std::map<std::string, std::string> files = h.files;
    if (h.wholeArchive) {
        zip = tarWithHardLink();
    } else {
        ZipWriter writer;
        files.emplace("Quorlam3D.ofx.bundle/a", base(writer));
        // The twist receives the work folder so that rows can write absolute names pointing into
        // it.
        h.twist(writer, work.path());
        zip = writer.bytes();
    }
    nlohmann::json manifest = qltest::manifestFor(files, h.links);
    // A row without product changes passes an empty object.
    nlohmann::json changes = h.productChanges.is_null() ? nlohmann::json::object() : h.productChanges;
    if (h.upperCaseDigest) {
        qltest::writeText(work / "probe.zip", zip);
        // The digest is taken over the exact archive bytes, so the only difference from the real
        // value is letter case. The row still expects the damaged-package message.
        std::string digest = qlinstall::sha256(work / "probe.zip");
        for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        changes["payloadSHA256"] = digest;
        fs::remove(work / "probe.zip");
    }
    qltest::writeResources(resources, zip, manifest, changes);
    if (h.rawSize) {
        std::string text = qltest::readText(resources / "payload-manifest.json");
        const std::string listed = "\"size\": 1";
        // Replaces the first listed size of 1, which in these rows is bundle/a's. This lets the
        // manifest hold texts, negatives, fractions or values above 64 bits.
        text.replace(text.find(listed), listed.size(), std::string("\"size\": ") + h.rawSize);
        qltest::writeText(resources / "payload-manifest.json", text);
    }

    qlinstall::setResource(resources);
    // Not created here. verifyPayload is expected to create it.
    const fs::path temp = tempBase / "run";
    const std::string description = describeRun([&] {
        const qlinstall::Product product = qlinstall::decodeProduct(resources / "product.json");
        const fs::path root = qlinstall::verifyPayload(product, temp);
        if (h.throughInstall) {
            qlinstall::InstallContext context;
            context.dataHome = work / "home" / ".local" / "share";
            qlinstall::install(product, root, temp, work / "home", true, context);
        }
    });
    // Messages beginning with "size" are parts of decoder errors. For these, the test checks that
    // the part and the offending entry's name both appear in the text.
    if (std::string(h.message).rfind("\"size\"", 0) == 0) {
        EXPECT_NE(description.find(h.message), std::string::npos) << description;
        EXPECT_NE(description.find("Quorlam3D.ofx.bundle/a"), std::string::npos) << description;
    } else {
        EXPECT_EQ(description, h.message);
    }
    EXPECT_FALSE(fs::exists(work / "escaped"));
    EXPECT_FALSE(fs::exists(work / "home" / ".local" / "share" / "x"));
    EXPECT_FALSE(fs::exists(work / "home" / ".local" / "share" / "OFX"));
    // The run folder may be the only thing in the temp base.
    for (const auto& e : fs::directory_iterator(tempBase)) EXPECT_EQ(e.path(), temp);
    // The run folder may remain, but it may hold only files, folders and links.
    if (fs::exists(temp)) expectOnlyPlainItems(temp);
}

INSTANTIATE_TEST_SUITE_P(VerifyPayload, HostilePayload, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

class VerifyPayload : public testing::Test {
protected:
    void SetUp() override {
        // Packs the "new" stage into the resources folder, which becomes the one the installer
        // reads.
        qltest::packFixture(work.path(), resources, "new");
        qlinstall::setResource(resources);
    }
    // Clears the hook so that one test's swap cannot reach the next test.
    void TearDown() override { qlinstall::setCheckpointHook({}); }

    qltest::TempDir work;
    fs::path resources = work / "res";
};

TEST_F(VerifyPayload, PackedPayloadUnpacksAsStaged) {
    const qlinstall::Product product = qlinstall::decodeProduct(resources / "product.json");
    const fs::path root = qlinstall::verifyPayload(product, work / "run");
    // The root is the run folder's "payload" subfolder joined with the product's payload root.
    EXPECT_EQ(root, work / "run" / "payload" / "Quorlam3D");
    EXPECT_EQ(qltest::snapshot(root), qltest::snapshot(work / "stage-new" / "Quorlam3D"));
    struct stat st;
    ASSERT_EQ(::stat((work / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(VerifyPayload, ArchiveSwappedAfterTheDigestChangesNothing) {
    qltest::packFixture(work.path(), work / "other", "evil");
    // Overwrites the archive with the "evil" pack once the digest point is reached. The test
    // expects the unpacked tree still to equal the "new" stage.
    qlinstall::setCheckpointHook([&](std::string_view point) {
        if (point == "verify.digest") {
            fs::copy_file(work / "other" / "payload.zip", resources / "payload.zip",
                          fs::copy_options::overwrite_existing);
        }
    });
    const qlinstall::Product product = qlinstall::decodeProduct(resources / "product.json");
    const fs::path root = qlinstall::verifyPayload(product, work / "run");
    EXPECT_EQ(qltest::snapshot(root), qltest::snapshot(work / "stage-new" / "Quorlam3D"));
}

TEST_F(VerifyPayload, AppleDoubleFilesAreSkippedAndDeleted) {
    ZipWriter zip;
    base(zip);
    // Neither name is in the manifest, yet the test expects verification to pass and both files to
    // be gone.
    zip.file(kBundle + "._a", "resource fork");
    zip.file(kBundle + ".DS_Store", "finder");
    qltest::writeResources(resources, zip.bytes(),
                           qltest::manifestFor({{"Quorlam3D.ofx.bundle/a", "A"}}));
    const qlinstall::Product product = qlinstall::decodeProduct(resources / "product.json");
    const fs::path root = qlinstall::verifyPayload(product, work / "run");
    EXPECT_TRUE(fs::exists(root / "Quorlam3D.ofx.bundle" / "a"));
    EXPECT_FALSE(fs::exists(root / "Quorlam3D.ofx.bundle" / "._a"));
    EXPECT_FALSE(fs::exists(root / "Quorlam3D.ofx.bundle" / ".DS_Store"));
}

TEST_F(VerifyPayload, FoldersOnlyWithEmptyManifestVerify) {
    ZipWriter zip;
    zip.folder("Quorlam3D/");
    zip.folder(kBundle);
    zip.folder(kBundle + "Contents/");
    // A manifest that lists nothing matches an archive that holds only folders.
    qltest::writeResources(resources, zip.bytes(), qltest::manifestFor({}));
    const qlinstall::Product product = qlinstall::decodeProduct(resources / "product.json");
    EXPECT_NO_THROW(qlinstall::verifyPayload(product, work / "run"));
}

TEST_F(VerifyPayload, LinkTextsAreComparedAsWritten) {
    ZipWriter zip;
    base(zip);
    // "a" and "./a" lead to the same file, but the texts differ, so the link is refused.
    zip.link(kBundle + "l", "a");
    qltest::writeResources(resources, zip.bytes(),
                           qltest::manifestFor({{"Quorlam3D.ofx.bundle/a", "A"}},
                                               {{"Quorlam3D.ofx.bundle/l", "./a"}}));
    const qlinstall::Product product = qlinstall::decodeProduct(resources / "product.json");
    EXPECT_EQ(describeRun([&] { qlinstall::verifyPayload(product, work / "run"); }), kLink);
}

class Utf8Names : public testing::TestWithParam<bool> {};

// Names with umlauts and CJK, with and without the zip UTF-8 flag, reach the disk as the
// manifest writes them, whatever the locale (the tests run in the C locale).
TEST_P(Utf8Names, AreReadAsUtf8) {
    const bool flagged = GetParam();
    qltest::TempDir work;
    const std::vector<ArchiveFile> files = {{kBundle + "K\u00f6ln.txt", "Dom"},
                                            {kBundle + "\u6771\u4eac/\u99c5.txt", "eki"}};
    const std::string zip = standardZip(files, flagged);
    // Makes sure the archive really has, or lacks, the flag this run is about.
    ASSERT_EQ(firstNameFlaggedUtf8(zip), flagged);
    qltest::writeResources(work / "res", zip,
                           qltest::manifestFor({{"Quorlam3D.ofx.bundle/K\u00f6ln.txt", "Dom"},
                                                {"Quorlam3D.ofx.bundle/\u6771\u4eac/\u99c5.txt", "eki"}}));
    qlinstall::setResource(work / "res");
    const qlinstall::Product product = qlinstall::decodeProduct(work / "res" / "product.json");
    // If verification throws, describeRun turns the exception into its message, so the test
    // reports it instead of aborting.
    const std::string description = describeRun([&] {
        const fs::path root = qlinstall::verifyPayload(product, work / "run");
        EXPECT_EQ(qltest::readText(root / "Quorlam3D.ofx.bundle/K\u00f6ln.txt"), "Dom");
        EXPECT_EQ(qltest::readText(root / "Quorlam3D.ofx.bundle/\u6771\u4eac/\u99c5.txt"), "eki");
    });
    EXPECT_EQ(description, "ok");
}

INSTANTIATE_TEST_SUITE_P(VerifyPayload, Utf8Names, testing::Bool(),
                         [](const auto& info) { return info.param ? "Flagged" : "Unflagged"; });

// A payload whose one entry would fill the disk: the unpacking stops at that entry, before it
// writes more than the listed size, and writes nothing after it.
struct Bomb {
    const char* name;
    bool listed;
    size_t listedSize;   // the listing names the first listedSize bytes
    size_t claimedSize;  // what the archive's own size fields say, when not 0
};

void PrintTo(const Bomb& b, std::ostream* os) { *os << b.name; }

class ZipBomb : public testing::TestWithParam<Bomb> {};

// Sets the uncompressed-size field of the stored entry `name` in its local and its central
// header (ZipWriter writes no extra fields, so they sit at fixed places).
void claimSize(std::string* zip, const std::string& name, uint32_t size) {
    // The local header (PK 3 4) keeps the uncompressed size at offset 22 and the name at 30. The
    // central header (PK 1 2) keeps them at 24 and 46.
    for (const auto& [signature, field] : {std::pair<std::string, size_t>{"PK\x03\x04", 22},
                                           std::pair<std::string, size_t>{"PK\x01\x02", 24}}) {
        const size_t nameAt = signature[2] == '\x03' ? 30 : 46;
        // Every header with this name is patched, so the local and central records agree on the
        // claimed size.
        for (size_t at = zip->find(signature); at != std::string::npos;
             at = zip->find(signature, at + 1)) {
            if (zip->compare(at + nameAt, name.size(), name) != 0) continue;
            // Writes the size little-endian. For example, 16 becomes the bytes 0x10, 0, 0, 0.
            for (size_t i = 0; i < 4; ++i) (*zip)[at + field + i] = static_cast<char>(size >> (8 * i));
        }
    }
}

TEST_P(ZipBomb, StopsTheUnpackAtOnce) {
    const Bomb& b = GetParam();
    qltest::TempDir work;
    // 1 MiB of data, far more than any listed size used below.
    const std::string big(1 << 20, 'x');
    ZipWriter writer;
    base(writer);
    writer.file(kBundle + "big", big);
    // "zafter" is written after "big". It is listed but must not appear, which shows the unpack
    // stopped at "big".
    writer.file(kBundle + "zafter", "Z");
    std::string zip = writer.bytes();
    if (b.claimedSize != 0) claimSize(&zip, kBundle + "big", static_cast<uint32_t>(b.claimedSize));
    std::map<std::string, std::string> files = {{"Quorlam3D.ofx.bundle/a", "A"},
                                                {"Quorlam3D.ofx.bundle/zafter", "Z"}};
    // The listing names only the first listedSize bytes, so anything past them does not match.
    if (b.listed) files["Quorlam3D.ofx.bundle/big"] = big.substr(0, b.listedSize);
    qltest::writeResources(work / "res", zip, qltest::manifestFor(files));
    qlinstall::setResource(work / "res");
    const qlinstall::Product product = qlinstall::decodeProduct(work / "res" / "product.json");

    EXPECT_EQ(describeRun([&] { qlinstall::verifyPayload(product, work / "run"); }),
              "Die Paketprüfung ist fehlgeschlagen: Quorlam3D.ofx.bundle/big");
    const fs::path bundle = work / "run" / "payload" / kBundle;
    EXPECT_TRUE(fs::exists(bundle / "a"));
    if (fs::exists(bundle / "big")) {
        // Whatever part of "big" reached the disk is no longer than what the listing allows: 0
        // when unlisted and 16 in the smaller rows.
        EXPECT_LE(fs::file_size(bundle / "big"), b.listed ? b.listedSize : 0u);
    }
    EXPECT_FALSE(fs::exists(bundle / "zafter"));
}

const Bomb kBombs[] = {
    {"Unlisted", false, 0, 0},
    {"ListedSmaller", true, 16, 0},
    {"ListedWithALyingHeader", true, 16, 16},
    // Listed whole, but the entry holds more than its header declares.
    {"HeaderClaimsLessThanItHolds", true, 1 << 20, 16},
};

INSTANTIATE_TEST_SUITE_P(VerifyPayload, ZipBomb, testing::ValuesIn(kBombs),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the verification in a child whose temporary folder is a 128 KiB tmpfs of its own mount
// namespace (when it may mount one), else under a 128 KiB file size limit; returns the child's
// description and the error it expects.
std::pair<std::string, int> verifyOnASmallDisk(const qlinstall::Product& product,
                                               const fs::path& temp) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int expected = ENOSPC;
        // The mount point has to exist before tmpfs can be mounted on it.
        fs::create_directories(temp.parent_path());
        // A private mount namespace, with "/" marked private recursively, keeps the tmpfs from
        // showing outside the child. If any step is refused, the child falls back to a file size
        // limit instead.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", temp.parent_path().c_str(), "tmpfs", 0, "size=128k") != 0) {
            expected = EFBIG;
            // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of killing the
            // child.
            std::signal(SIGXFSZ, SIG_IGN);
            // 128 << 10 is 131072 bytes, the same 128 KiB as the tmpfs.
            const rlimit limit{128 << 10, 128 << 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Sends the expected error number, a space, then the description, in one write.
        const std::string text =
            std::to_string(expected) + " " +
            describeRun([&] { qlinstall::verifyPayload(product, temp); });
        const ssize_t written = ::write(pipeFds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file, which comes when the child exits and its write end closes.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const size_t space = text.find(' ');
    // Without a space the child sent no result, and 0 makes the caller's assertion fail with
    // whatever text arrived.
    if (space == std::string::npos) return {text, 0};
    return {text.substr(space + 1), std::stoi(text.substr(0, space))};
}

// A full disk is the platform's error, not a damaged package: the user is not sent to
// download again.
TEST(VerifyPayloadOnAFullDisk, ReportsTheSystemsError) {
    qltest::TempDir work;
    const std::string big(1 << 20, '\0');  // deflates to about a kilobyte
    // The zip is small, but the unpacked entry is 1 MiB and cannot fit into 128 KiB.
    qltest::writeResources(work / "res", standardZip({{kBundle + "big", big}}, true),
                           qltest::manifestFor({{"Quorlam3D.ofx.bundle/big", big}}));
    qlinstall::setResource(work / "res");
    const qlinstall::Product product = qlinstall::decodeProduct(work / "res" / "product.json");
    const auto [description, expected] = verifyOnASmallDisk(product, work / "small" / "run");
    ASSERT_NE(expected, 0) << description;
    // The message must carry the platform's text for the expected error and must not speak of a
    // failed package check.
    EXPECT_NE(description.find(std::strerror(expected)), std::string::npos) << description;
    EXPECT_EQ(description.find("Paketprüfung"), std::string::npos) << description;
}

}  // namespace
