/*
 * Builds route.qld and stations.qld fixture writers and writes both into a package folder. Either
 * file can be grown to an exact byte size by padded. padded builds the file once to measure it,
 * then builds it again with a padding class on the first record.
 */
#include "support/route_package.hpp"

#include <stdexcept>

namespace qltest {

namespace {

// Adds a padding text to the first record so that the file has `fileBytes` bytes.
QldWriter padded(QldFeature first, const std::vector<QldFeature>& rest, size_t fileBytes) {
    const auto build = [&](const QldFeature& head) {
        QldWriter w;
        w.add(head);
        for (const QldFeature& f : rest) w.add(f);
        return w;
    };
    QldWriter w = build(first);
    // Zero means no size was asked for, so the unpadded build is returned as it is.
    if (fileBytes == 0) return w;
    const size_t size = w.bytes().size();
    // The padding text costs its length plus its NUL.
    if (fileBytes < size + 2) throw std::invalid_argument("padded: file would be too small");
    // With 200 bytes measured and 300 asked, the class becomes 99 'p' characters, which with their
    // NUL add the missing 100 bytes. The check above keeps at least one character.
    first.featureClass = std::string(fileBytes - size - 1, 'p');
    return build(first);
}

}  // namespace

QldWriter routeFile(const std::vector<ql::Point>& points, size_t fileBytes) {
    return padded(QldFeature("Route", {openLine(points)}), {}, fileBytes);
}

QldWriter stationsFile(const std::vector<RouteStation>& stations, size_t fileBytes) {
    std::vector<QldFeature> features;
    for (const RouteStation& s : stations) {
        QldFeature f(s.name, {});
        f.anchor = s.at;
        f.box = QldBox{s.at.lon, s.at.lat, s.at.lon, s.at.lat};
        features.push_back(f);
    }
    // With no stations there is no first record to pad, so an empty writer is returned whatever
    // fileBytes says.
    if (features.empty()) return QldWriter{};
    // The first station carries the padding, and the rest follow it unchanged.
    const QldFeature first = features.front();
    features.erase(features.begin());
    return padded(first, features, fileBytes);
}

std::vector<ql::Point> sampleRoutePoints() {
    return {{13.4, 52.5}, {13.41, 52.5}, {13.41, 52.51}};
}

std::vector<RouteStation> sampleStations() {
    return {{"Alexanderplatz", {13.4, 52.5}},
            {"Jannowitzbr\xC3\xBC"
             "cke",
             {13.41, 52.505}},
            {"Ostbahnhof", {13.41, 52.51}}};
}

std::filesystem::path writeRoutePackage(const std::filesystem::path& folder, const QldWriter& route,
                                        const QldWriter& stations) {
    route.write(folder / "route.qld");
    stations.write(folder / "stations.qld");
    return folder / "route.qld";
}

}  // namespace qltest
