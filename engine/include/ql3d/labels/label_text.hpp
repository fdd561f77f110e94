#pragma once

#include <string>
#include <vector>

namespace ql3d {

// The two lines of one station's label card. Both UTF-8.
struct LabelText {
    std::string title;
    std::string subtitle;
};

// One label per station name from the label text parameter: pieces separated by '|', the
// i-th piece for the i-th station, "title / subtitle" split at the first " / ". An empty piece
// or an empty title falls back to the station's name; surplus pieces are ignored.
std::vector<LabelText> labelTexts(const std::vector<std::string>& names, const std::string& text);

}  // namespace ql3d
