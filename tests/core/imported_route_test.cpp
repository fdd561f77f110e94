/*
 * Exercises ql::ImportedRoute, which loads a route package from a folder holding route.qld and
 * stations.qld, from its hex "packed" text, or from two byte buffers. Packages are built with the
 * qltest writers in temporary folders, then loaded, compared field by field and damaged in
 * controlled ways. A successful load fills the path, stations, names, metres and packed text. A
 * file load also records the canonical routeFile, while a packed load leaves it empty. A failure
 * is expected to reset every field and to report one of the German messages below through the
 * optional error pointer.
 */
#include "ql/imported_route.hpp"

#include "ql/haversine.hpp"
#include "qltest/route_package.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qltest::QldWriter;

// Reported when the two files would encode to more than 4 MiB of packed text: 23 header characters
// plus two hex digits per byte must stay at or below 4194304, so together the files may hold at
// most 2097140 bytes.
const char* const kTooLarge =
    "Route ist fuer den portablen Projekt-Snapshot zu gross (maximal 4 MiB kodiert).";
const char* const kChooseRoute = "Bitte route.qld als Routenpaket auswaehlen.";
const char* const kNotLoaded = "Routenpaket konnte nicht vollstaendig geladen werden.";
// The failing file name is appended to this prefix, as in kMissing + "stations.qld".
const char* const kMissing = "Routendatei fehlt, ist unvollstaendig oder groesser als 64 MiB: ";

// Writes two lower-case digits per byte, so {0x0a, 0xff} gives "0aff"; this matches the case of
// the packed text the loader produces.
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

// The state of a default-constructed route, which a failed load must restore; source returns to
// its default string rather than becoming empty.
void expectReset(const ql::ImportedRoute& r) {
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.path.empty());
    EXPECT_TRUE(r.stations.empty());
    EXPECT_EQ(r.metres, 0.0);
    EXPECT_TRUE(r.stationNames.empty());
    EXPECT_EQ(r.firstName, "");
    EXPECT_EQ(r.lastName, "");
    EXPECT_EQ(r.source, "OSRM");
    EXPECT_EQ(r.routeFile, "");
    EXPECT_EQ(r.packed, "");
}

// Every field but `routeFile`.
void expectSameRoute(const ql::ImportedRoute& a, const ql::ImportedRoute& b) {
    EXPECT_EQ(a.valid, b.valid);
    ASSERT_EQ(a.path.size(), b.path.size());
    for (size_t i = 0; i < a.path.size(); ++i) {
        EXPECT_EQ(a.path[i].lon, b.path[i].lon);
        EXPECT_EQ(a.path[i].lat, b.path[i].lat);
    }
    ASSERT_EQ(a.stations.size(), b.stations.size());
    for (size_t i = 0; i < a.stations.size(); ++i) {
        EXPECT_EQ(a.stations[i].lon, b.stations[i].lon);
        EXPECT_EQ(a.stations[i].lat, b.stations[i].lat);
    }
    EXPECT_EQ(a.metres, b.metres);
    EXPECT_EQ(a.stationNames, b.stationNames);
    EXPECT_EQ(a.firstName, b.firstName);
    EXPECT_EQ(a.lastName, b.lastName);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.packed, b.packed);
}

// Loads a file that must fail, checks the reset and returns the message, so callers compare it
// with an expected constant.
std::string loadError(const fs::path& file) {
    ql::ImportedRoute r;
    std::string error;
    EXPECT_FALSE(r.load(file.string(), &error)) << file;
    expectReset(r);
    return error;
}

TEST(ImportedRoute, DefaultIsEmpty) {
    expectReset(ql::ImportedRoute{});
}

TEST(ImportedRoute, LoadsPackageFromFiles) {
    qltest::TempDir dir;
    const QldWriter routeFile = qltest::routeFile(qltest::sampleRoutePoints());
    const QldWriter stationsFile = qltest::stationsFile(qltest::sampleStations());
    const fs::path file = qltest::writeRoutePackage(dir.path(), routeFile, stationsFile);

    ql::ImportedRoute r;
    // Pre-filled so the check below proves that a successful load clears the error text.
    std::string error = "old text";
    ASSERT_TRUE(r.load(file.string(), &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(r.valid);
    // The stored path is canonical, so the comparison uses fs::canonical of the written file.
    EXPECT_EQ(r.routeFile, fs::canonical(file).string());
    EXPECT_EQ(r.source, "OSRM");

    const std::vector<ql::Point> points = qltest::sampleRoutePoints();
    ASSERT_EQ(r.path.size(), points.size());
    double metres = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(r.path[i].lon, points[i].lon);
        EXPECT_EQ(r.path[i].lat, points[i].lat);
        // Metres is the sum of haversine distances between consecutive points, with nothing added
        // for the first point; the sample adds up to about 678 + 1112 metres.
        if (i > 0) metres += ql::haversineMetres(points[i - 1], points[i]);
    }
    EXPECT_EQ(r.metres, metres);
    EXPECT_NEAR(r.metres, 678.0 + 1112.0, 2.0);

    const std::vector<qltest::RouteStation> stations = qltest::sampleStations();
    ASSERT_EQ(r.stations.size(), stations.size());
    for (size_t i = 0; i < stations.size(); ++i) {
        // Station coordinates pass through the file as float, so each loaded double equals the
        // sample value rounded to float and back, not the original double.
        EXPECT_EQ(r.stations[i].lon, static_cast<double>(static_cast<float>(stations[i].at.lon)));
        EXPECT_EQ(r.stations[i].lat, static_cast<double>(static_cast<float>(stations[i].at.lat)));
        EXPECT_EQ(r.stationNames[i], stations[i].name);
    }
    // The first and last names come from the two ends of the sample station list.
    EXPECT_EQ(r.firstName, "Alexanderplatz");
    EXPECT_EQ(r.lastName, "Ostbahnhof");

    const std::vector<uint8_t> routeBytes = routeFile.bytes();
    const std::vector<uint8_t> stationBytes = stationsFile.bytes();
    char sizes[32];
    // Packed text is "QLR1:", then each file's byte count as eight hex digits followed by a colon,
    // then both files in hex; the header is 5 + 9 + 9 = 23 characters.
    std::snprintf(sizes, sizeof sizes, "QLR1:%08zx:%08zx:", routeBytes.size(), stationBytes.size());
    EXPECT_EQ(r.packed, sizes + hex(routeBytes) + hex(stationBytes));
    EXPECT_EQ(r.packed.size(), 23 + 2 * (routeBytes.size() + stationBytes.size()));
}

TEST(ImportedRoute, PackedTextRestoresTheSameRouteInEitherCase) {
    qltest::TempDir dir;
    // Padding the route file to 4660 bytes, which is 0x1234, makes its size field read 00001234.
    const QldWriter routeFile = qltest::routeFile(qltest::sampleRoutePoints(), 4660);
    const fs::path file = qltest::writeRoutePackage(dir.path(), routeFile,
                                                    qltest::stationsFile(qltest::sampleStations()));
    ql::ImportedRoute loaded;
    ASSERT_TRUE(loaded.load(file.string()));
    EXPECT_EQ(loaded.packed.substr(0, 14), "QLR1:00001234:");

    std::string upper = loaded.packed;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Ensures the text really contains letters to change, so the check that case does not matter
    // has something to test.
    ASSERT_NE(upper, loaded.packed);

    ql::ImportedRoute restored;
    std::string error = "old text";
    ASSERT_TRUE(restored.loadPacked(upper, &error)) << error;
    EXPECT_EQ(error, "");
    expectSameRoute(restored, loaded);
    EXPECT_EQ(restored.routeFile, "");
    // Restoring from upper-case digits still stores the lower-case form.
    EXPECT_EQ(restored.packed, loaded.packed);  // lower case again
}

TEST(ImportedRoute, ReloadsFromItsOwnFields) {
    qltest::TempDir dir;
    const fs::path file =
        qltest::writeRoutePackage(dir.path(), qltest::routeFile(qltest::sampleRoutePoints()),
                                  qltest::stationsFile(qltest::sampleStations()));
    ql::ImportedRoute first;
    ASSERT_TRUE(first.load(file.string()));

    // The copy's own routeFile and packed fields are passed back into its load calls, so each call
    // reads an argument that it then replaces.
    ql::ImportedRoute r = first;
    std::string error;
    EXPECT_TRUE(r.load(r.routeFile, &error)) << error;
    expectSameRoute(r, first);
    EXPECT_EQ(r.routeFile, first.routeFile);
    EXPECT_TRUE(r.loadPacked(r.packed, &error)) << error;
    expectSameRoute(r, first);
    // Reloading from packed text drops the file path, even though the same object had one.
    EXPECT_EQ(r.routeFile, "");
}

TEST(ImportedRoute, OnlyAFileNamedRouteQldIsAccepted) {
    qltest::TempDir dir;
    const fs::path file =
        qltest::writeRoutePackage(dir.path(), qltest::routeFile(qltest::sampleRoutePoints()),
                                  qltest::stationsFile(qltest::sampleStations()));
    // The name check is exact and case-sensitive: a copy of the package file under any other name
    // fails with kChooseRoute.
    for (const char* name : {"Route.qld", "route.QLD", "route.qld.bak", "stations.qld"}) {
        // stations.qld already exists in the package folder, so it is tried as written rather than
        // copied.
        if (!fs::exists(dir / name)) fs::copy_file(file, dir / name);
        EXPECT_EQ(loadError(dir / name), kChooseRoute) << name;
    }
    EXPECT_EQ(loadError(""), kChooseRoute);
    // A trailing slash makes the last component empty, so even the right name is refused.
    EXPECT_EQ(loadError(dir.path().string() + "/route.qld/"), kChooseRoute);
}

TEST(ImportedRoute, SymlinkedFolderLoadsUnderItsCanonicalPath) {
    qltest::TempDir dir;
    fs::create_directory(dir / "package");
    qltest::writeRoutePackage(dir / "package", qltest::routeFile(qltest::sampleRoutePoints()),
                              qltest::stationsFile(qltest::sampleStations()));
    fs::create_directory_symlink(dir / "package", dir / "link");
    ql::ImportedRoute r;
    ASSERT_TRUE(r.load((dir / "link" / "route.qld").string()));
    // The link is resolved, so routeFile names the real package folder rather than the link.
    EXPECT_EQ(r.routeFile, fs::canonical(dir / "package" / "route.qld").string());
}

TEST(ImportedRoute, FileReadFailures) {
    qltest::TempDir dir;
    const QldWriter routeFile = qltest::routeFile(qltest::sampleRoutePoints());
    const QldWriter stationsFile = qltest::stationsFile(qltest::sampleStations());
    // Each case writes a fresh package into its own folder, applies its damage and expects the
    // exact message that loading produces.
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> damage;
        std::string message;
    };
    // The size cases pin the limits. A route.qld of 39 bytes counts as incomplete, and one of 64
    // MiB + 1 bytes is too large to read. Exactly 64 MiB reads but cannot fit the 4 MiB packed
    // text, and a stations.qld of 2097141 bytes alone exceeds the 2097140 bytes both files may
    // share. A missing route.qld yields kNotLoaded, whereas a missing stations.qld gets a message
    // that names the file.
    const std::vector<Case> cases = {
        {"route.qld missing", [](const fs::path& f) { fs::remove(f / "route.qld"); }, kNotLoaded},
        {"stations.qld missing", [](const fs::path& f) { fs::remove(f / "stations.qld"); },
         kMissing + std::string("stations.qld")},
        {"stations.qld is a folder",
         [](const fs::path& f) {
             // A folder in place of the file must be reported like a missing file.
             fs::remove(f / "stations.qld");
             fs::create_directory(f / "stations.qld");
         },
         kMissing + std::string("stations.qld")},
        {"route.qld of 39 bytes", [](const fs::path& f) { fs::resize_file(f / "route.qld", 39); },
         kMissing + std::string("route.qld")},
        {"route.qld above 64 MiB",
         [](const fs::path& f) { fs::resize_file(f / "route.qld", (64u << 20) + 1); },
         kMissing + std::string("route.qld")},
        {"route.qld of 64 MiB",
         [](const fs::path& f) { fs::resize_file(f / "route.qld", 64u << 20); }, kTooLarge},
        {"stations.qld of 2097141 bytes",
         [](const fs::path& f) { fs::resize_file(f / "stations.qld", 2097141); }, kTooLarge},
        {"stations.qld shorter than its stated size",
         // Files of this kind report 4096 bytes but deliver only a few.
         [](const fs::path& f) {
             // Guards the premise: if the kernel file reported another size, this case would not
             // test a short read.
             ASSERT_EQ(fs::file_size("/sys/kernel/uevent_seqnum"), 4096u);
             fs::remove(f / "stations.qld");
             // stations.qld becomes a link to a file whose reported size exceeds what reading it
             // returns.
             fs::create_symlink("/sys/kernel/uevent_seqnum", f / "stations.qld");
         },
         "Routendatei wurde unvollstaendig gelesen oder waehrend des Imports veraendert."},
        {"broken file",
         [&](const fs::path& f) {
             QldWriter broken = routeFile;
             // Only the version field changes, so the sizes stay plausible and the failure comes
             // from the format check.
             broken.header().version = 2;
             broken.write(f / "route.qld");
         },
         "Ungueltiges QLD-Routenformat."},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Numbered folders keep each case's damage away from the others.
        const fs::path folder = dir / ("case" + std::to_string(index++));
        fs::create_directory(folder);
        const fs::path file = qltest::writeRoutePackage(folder, routeFile, stationsFile);
        c.damage(folder);
        EXPECT_EQ(loadError(file), c.message) << c.what;
    }
}

TEST(ImportedRoute, PackageOf2097140BytesFitsTheSnapshot) {
    qltest::TempDir dir;
    const QldWriter stationsFile = qltest::stationsFile(qltest::sampleStations());
    // The route file is padded so the two files together hold exactly 2097140 bytes, giving 23 +
    // 4194280 = 4194303 characters, one below 4 MiB.
    const size_t stationBytes = stationsFile.bytes().size();
    const fs::path file = qltest::writeRoutePackage(
        dir.path(), qltest::routeFile(qltest::sampleRoutePoints(), 2097140 - stationBytes),
        stationsFile);
    ql::ImportedRoute r;
    std::string error;
    ASSERT_TRUE(r.load(file.string(), &error)) << error;
    EXPECT_EQ(r.packed.size(), 23u + 2 * 2097140);

    ql::ImportedRoute restored;
    ASSERT_TRUE(restored.loadPacked(r.packed, &error)) << error;
    expectSameRoute(restored, r);

    // Rewriting the same folder with one byte more makes the packed text 4194305 characters long,
    // which must be refused.
    qltest::writeRoutePackage(
        dir.path(), qltest::routeFile(qltest::sampleRoutePoints(), 2097141 - stationBytes),
        stationsFile);
    EXPECT_EQ(loadError(file), kTooLarge);
}

TEST(ImportedRoute, FailedLoadLeavesNothingBehind) {
    qltest::TempDir dir;
    const fs::path file =
        qltest::writeRoutePackage(dir.path(), qltest::routeFile(qltest::sampleRoutePoints()),
                                  qltest::stationsFile(qltest::sampleStations()));
    ql::ImportedRoute r;
    ASSERT_TRUE(r.load(file.string()));
    const std::string packed = r.packed;

    // A path under a folder that does not exist fails and clears the route loaded just before; a
    // null error pointer is accepted.
    EXPECT_FALSE(r.load((dir / "other" / "route.qld").string(), nullptr));
    expectReset(r);

    ASSERT_TRUE(r.loadPacked(packed, nullptr));
    // Two empty buffers do not form a package.
    EXPECT_FALSE(r.loadSnapshot({}, {}, nullptr));
    expectReset(r);

    ASSERT_TRUE(r.load(file.string()));
    // Dropping the last two hex digits removes one byte, so the stated sizes no longer match the
    // data.
    EXPECT_FALSE(r.loadPacked(packed.substr(0, packed.size() - 2), nullptr));
    expectReset(r);
}

}  // namespace
