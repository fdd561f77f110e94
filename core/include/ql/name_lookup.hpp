#pragma once

#include "ql/dataset.hpp"

#include <string>

namespace ql {

struct NameMatch {
    int index = -1;
    bool isPlace = false;
    const Dataset* dataset = nullptr;
};

// One lookup over a country dataset and up to two place datasets (either may be null): exact
// matches everywhere first, then the fuzzy passes.
NameMatch resolveName(const Dataset& countries, const Dataset* places, const std::string& name,
                      const Dataset* secondPlaces, bool secondFirst);

}  // namespace ql
