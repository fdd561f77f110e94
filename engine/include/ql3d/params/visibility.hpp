#pragma once

#include <map>
#include <set>
#include <string>

namespace ql3d::params {

// The values that decide which controls the host shows: the controlling parameters' values
// and the names of those that have key frames.
struct UiState {
    std::map<std::string, double> values;
    std::set<std::string> animating;

    // Stored value, else the row's default, else 0 for an unknown name.
    double value(const std::string& name) const;
    // A switch that is keyframed counts as on, so its dependent controls stay reachable.
    bool on(const std::string& name) const;
    // A mode that is keyframed counts as every mode.
    bool is(const std::string& name, int k) const;
};

bool visible(const std::string& name, const UiState& ui);

}  // namespace ql3d::params
