#pragma once

#include "ql/dataset.hpp"
#include "ql/qld_records.hpp"

namespace ql {

// A building's height in metres: the value of its "ql-height-m:" attribute when it holds a
// plausible measurement, else 6.0. `measured` (may be null) tells which.
double regionalBuildingHeight(const Dataset& data, const CountryRecord& record,
                              bool* measured = nullptr);

}  // namespace ql
