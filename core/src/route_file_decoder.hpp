#pragma once

#include "ql/point.hpp"
#include "ql/qld_records.hpp"
#include "qld_layout.hpp"

#include <string>
#include <vector>

namespace ql {

// The two files of a route package share the .qld layout but follow stricter rules of their
// own: route.qld holds exactly one open line, stations.qld only point records.
enum class RouteFileKind { route, stations };

struct DecodedRouteFile {
    qld::Header header{};
    std::vector<CountryRecord> records;
    std::vector<std::string> names;  // each record's name, up to its NUL
    std::vector<Point> points;       // route.qld only
};

// Checks one file image against its kind's rules; the first broken rule ends the check with
// its message.
bool decodeRouteFile(const std::vector<unsigned char>& image, RouteFileKind kind,
                     DecodedRouteFile* out, std::string* error);

}  // namespace ql
