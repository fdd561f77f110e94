#pragma once

#include "ql/point.hpp"
#include "support/qld_writer.hpp"

#include <string>
#include <vector>

namespace qltest {

// A position of the road grid: columns step 0.001 degrees east from 13.0, rows 0.001 degrees
// north from 52.0 (about 68 m and 111 m). Whole columns and rows give a node's exact position.
ql::Point roadGridPoint(double column, double row);

// A roads file over the grid
//
//   row 1   D ---- E ---- F      D-E-F primary_link, A-B-C residential, A-D service,
//           |    / :      |      C-F track, A-E footway.
//           |  /   :      |      B-E three times, never a road: a river, a line of class
//   row 0   A ---- B ---- C      "_link" and a residential closed ring E-B-C-F.
//
// so that the diagonal is the only short way from A-B to E-F.
QldWriter roadGridFile();

// A record holding one open line of the given class.
QldFeature roadLine(const std::string& featureClass, std::vector<ql::Point> points);

}  // namespace qltest
