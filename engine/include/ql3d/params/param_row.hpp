#pragma once

#include <cstdint>

#include "ql3d/colour.hpp"

namespace ql3d::params {

enum class Kind : std::uint32_t {
    Double = 0,
    Int = 1,
    Bool = 2,
    Choice = 3,
    RGBA = 4,
    String = 5,    // one line
    FilePath = 6,  // an existing file
    PushButton = 7,
    Status = 8,  // multi-line text written by the plug-in
};

// Group 0 is the open quick-start group, group 1 the closed group of all controls.
enum Group : std::uint32_t { kQuickGroup = 0, kAllGroup = 1 };

// One row of the generator's parameter table. Texts point at constants that live as long as
// the process; the German texts double as keys of the text catalogue.
struct Spec {
    const char* name;
    const char* label;
    Kind kind;
    std::uint32_t group;
    double defaultValue;
    double minimum;
    double maximum;
    double displayMin;
    double displayMax;
    const char* options;  // "a|b|c", "@easing", or null
    Colour defaultColour;
    const char* defaultText;  // String, FilePath and Status rows; null otherwise
    bool animates;
    const char* hint;
};

}  // namespace ql3d::params
