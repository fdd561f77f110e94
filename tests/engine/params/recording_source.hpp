#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ql3d/params/source.hpp"

namespace qltest {

// A value source that answers from a map (falling back to the row's default) and records
// which parameters were asked for, in order.
class RecordingSource : public ql3d::params::Source {
  public:
    std::map<std::string, double> numbers;
    std::map<std::string, ql3d::Colour> colours;
    std::vector<std::string> asked;

    double number(const ql3d::params::Spec& row) override {
        asked.emplace_back(row.name);
        auto it = numbers.find(row.name);
        return it != numbers.end() ? it->second : row.defaultValue;
    }
    ql3d::Colour colour(const ql3d::params::Spec& row) override {
        asked.emplace_back(row.name);
        auto it = colours.find(row.name);
        return it != colours.end() ? it->second : row.defaultColour;
    }
};

}  // namespace qltest
