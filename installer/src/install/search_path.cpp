/*
 * Keeps an ordered list of search path entries with no empty entries and no duplicates, read from
 * and joined back into colon-separated text.
 */
#include "qlinstall/install.hpp"

#include <algorithm>

namespace qlinstall {

void SearchPath::addEntries(const std::string& value) {
    size_t start = 0;
    // The <= also visits the text after the last colon: "/a::/b:" adds "/a" and "/b", and an empty
    // value adds nothing.
    while (start <= value.size()) {
        size_t end = value.find(':', start);
        if (end == std::string::npos) end = value.size();
        std::string piece = value.substr(start, end - start);
        if (!piece.empty() && std::find(entries.begin(), entries.end(), piece) == entries.end()) {
            entries.push_back(std::move(piece));
        }
        start = end + 1;
    }
}

// Joins the entries with ':'; an empty list gives "".
std::string SearchPath::joined() const {
    std::string text;
    for (const std::string& entry : entries) {
        if (!text.empty()) text += ':';
        text += entry;
    }
    return text;
}

}  // namespace qlinstall
