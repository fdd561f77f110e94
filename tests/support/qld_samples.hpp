#pragma once

#include "support/qld_writer.hpp"

namespace qltest {

// A strictly valid district file: record 0 is a park, an outer ring with one hole (group 4),
// with every text and value set; record 1 a river, one open line.
QldWriter districtFile();

// A file holding only one ring that no record claims, written from the given bytes.
QldWriter encodedRingFile(uint32_t kind, uint32_t pointCount, std::vector<uint8_t> encoded);

}  // namespace qltest
