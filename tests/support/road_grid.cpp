/*
 * Builds a fixture roads file on a fixed degree grid: roadGridFile places nodes with roadGridPoint
 * and wraps each line through roadLine, which sets the record's class after building it.
 */
#include "support/road_grid.hpp"

#include <utility>

namespace qltest {

ql::Point roadGridPoint(double column, double row) {
    // Column 2, row 1 gives 13002000/1000000 and 52001000/1000000. Each is one division of whole
    // numbers, so each result is the double nearest 13.002 and 52.001.
    return {(13000000.0 + 1000.0 * column) / 1000000.0, (52000000.0 + 1000.0 * row) / 1000000.0};
}

QldFeature roadLine(const std::string& featureClass, std::vector<ql::Point> points) {
    QldFeature feature(featureClass + " line", {openLine(std::move(points))});
    feature.featureClass = featureClass;
    return feature;
}

QldWriter roadGridFile() {
    const auto p = roadGridPoint;
    QldWriter w;
    w.add(roadLine("residential", {p(0, 0), p(1, 0), p(2, 0)}));
    w.add(roadLine("primary_link", {p(0, 1), p(1, 1), p(2, 1)}));
    w.add(roadLine("service", {p(0, 0), p(0, 1)}));
    w.add(roadLine("track", {p(2, 0), p(2, 1)}));
    w.add(roadLine("footway", {p(0, 0), p(1, 1)}));
    w.add(roadLine("river", {p(1, 0), p(1, 1)}));
    w.add(roadLine("_link", {p(1, 0), p(1, 1)}));
    QldFeature ring("block", {outerRing({p(1, 1), p(1, 0), p(2, 0), p(2, 1)})});
    ring.featureClass = "residential";
    w.add(ring);
    return w;
}

}  // namespace qltest
