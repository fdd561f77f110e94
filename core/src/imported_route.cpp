/*
 * Loads a route package, a route.qld file with its sibling stations.qld, into an ImportedRoute,
 * either from disk or from the portable hex text. Both entry points end in loadSnapshot, which
 * decodes the two images, checks the stations against the route, repacks them and only then
 * assigns the fields. Each entry point resets the object first and again on any failure or caught
 * exception, so a failed load leaves a default route, and reports one message through the optional
 * error pointer.
 */
#include "ql/imported_route.hpp"

#include "file_bytes.hpp"
#include "packed_route.hpp"
#include "ql/haversine.hpp"
#include "route_file_decoder.hpp"
#include "station_matching.hpp"

#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace ql {

namespace {

constexpr const char* kTooLargeForSnapshot =
    "Route ist fuer den portablen Projekt-Snapshot zu gross (maximal 4 MiB kodiert).";
constexpr uintmax_t kMinFileBytes = 40;
constexpr uintmax_t kMaxFileBytes = uintmax_t{64} << 20;

void setError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// Reads one package file whole; `name` is the file name the messages show.
bool readPackageFile(const std::filesystem::path& path, const std::string& name,
                     std::vector<unsigned char>* out, std::string* error) {
    std::error_code code;
    const uintmax_t size = std::filesystem::file_size(path, code);
    // A missing or unreadable file sets code and is refused together with files under 40 bytes or
    // over 64 MiB, before anything is read or allocated.
    if (code || size < kMinFileBytes || size > kMaxFileBytes) {
        setError(error, "Routendatei fehlt, ist unvollstaendig oder groesser als 64 MiB: " + name);
        return false;
    }
    // A file within 64 MiB but above the snapshot limit gets its own message, because the portable
    // text must hold both files together.
    if (size > kMaxPackedFileBytes) {
        setError(error, kTooLargeForSnapshot);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // A file that grew while it was read has bytes left after the size taken above.
    if (!in || !readBytes(in, size, out) || in.peek() != std::ifstream::traits_type::eof()) {
        setError(error,
                 "Routendatei wurde unvollstaendig gelesen oder waehrend des Imports veraendert.");
        return false;
    }
    return true;
}

double pathMetres(const std::vector<Point>& path) {
    double metres = 0.0;
    for (size_t i = 1; i < path.size(); ++i) metres += haversineMetres(path[i - 1], path[i]);
    return metres;
}

}  // namespace

bool ImportedRoute::load(const std::string& fileArgument, std::string* error) {
    try {
        // The argument may be this route's own `routeFile`, which the reset clears.
        const std::string file = fileArgument;
        *this = ImportedRoute{};
        const std::filesystem::path given(file);
        if (given.filename() != "route.qld") {
            setError(error, "Bitte route.qld als Routenpaket auswaehlen.");
            return false;
        }
        // canonical throws when the file does not exist, which ends in the catch below; it also
        // resolves links, so stations.qld comes from the folder of the real route file and
        // routeFile stores that resolved path.
        const std::filesystem::path canonical = std::filesystem::canonical(given);
        std::vector<unsigned char> routeImage;
        std::vector<unsigned char> stationsImage;
        if (!readPackageFile(canonical, "route.qld", &routeImage, error) ||
            !readPackageFile(canonical.parent_path() / "stations.qld", "stations.qld",
                             &stationsImage, error)) {
            return false;
        }
        if (!loadSnapshot(routeImage, stationsImage, error)) return false;
        routeFile = canonical.string();
        return true;
    } catch (const std::exception&) {
        *this = ImportedRoute{};
        setError(error, "Routenpaket konnte nicht vollstaendig geladen werden.");
        return false;
    }
}

bool ImportedRoute::loadSnapshot(const std::vector<unsigned char>& routeImage,
                                 const std::vector<unsigned char>& stationsImage,
                                 std::string* error) {
    *this = ImportedRoute{};
    // Every failure passes through fail, which resets the route again and hands the message on.
    const auto fail = [&](const std::string& message) {
        *this = ImportedRoute{};
        setError(error, message);
        return false;
    };
    DecodedRouteFile route;
    DecodedRouteFile stationFile;
    std::string message;
    if (!decodeRouteFile(routeImage, RouteFileKind::route, &route, &message) ||
        !decodeRouteFile(stationsImage, RouteFileKind::stations, &stationFile, &message)) {
        return fail(message);
    }
    std::vector<Point> stationPoints;
    stationPoints.reserve(stationFile.records.size());
    // Each station record contributes its anchor coordinate, in record order, for
    // stationsFollowRoute to compare with the route.
    for (const CountryRecord& r : stationFile.records) {
        stationPoints.push_back({double{r.anchorLon}, double{r.anchorLat}});
    }
    if (!stationsFollowRoute(route.points, stationPoints)) {
        return fail(
            "Stationen passen nicht in Reihenfolge zu den Endpunkten und dem gelieferten "
            "Strassenverlauf.");
    }
    // A disk load checked each file alone; this catches two files that fit singly but exceed
    // kMaxPackedFileBytes together, such as 1,200,000 and 1,000,000 bytes.
    if (routeImage.size() + stationsImage.size() > kMaxPackedFileBytes) {
        return fail(kTooLargeForSnapshot);
    }
    // The packed text is always rebuilt from the images, so a snapshot read in upper-case hex is
    // kept in lower case.
    std::string text = packRoute(routeImage, stationsImage);
    const double length = pathMetres(route.points);
    // A path of fewer than two points measures 0 and passes; only a non-finite sum is refused.
    if (!std::isfinite(length)) return fail("Ungueltige geografische Routenlaenge.");

    // Fields are assigned only after every check passed, so no failure path leaves a half-filled
    // route.
    path = std::move(route.points);
    stations = std::move(stationPoints);
    metres = length;
    valid = true;
    stationNames = std::move(stationFile.names);
    firstName = stationNames.front();
    lastName = stationNames.back();
    packed = std::move(text);
    if (error) error->clear();
    return true;
}

bool ImportedRoute::loadPacked(const std::string& text, std::string* error) {
    // The text may be this route's own `packed`, which the reset clears.
    if (&text == &packed) {
        const std::string copy = text;
        return loadPacked(copy, error);
    }
    *this = ImportedRoute{};
    try {
        std::vector<unsigned char> routeImage;
        std::vector<unsigned char> stationsImage;
        // unpackRoute writes its own message; routeFile stays empty for a route loaded from text.
        if (!unpackRoute(text, &routeImage, &stationsImage, error)) return false;
        return loadSnapshot(routeImage, stationsImage, error);
    } catch (const std::exception&) {
        *this = ImportedRoute{};
        setError(error, "Portabler Routen-Snapshot konnte nicht geladen werden.");
        return false;
    }
}

}  // namespace ql
