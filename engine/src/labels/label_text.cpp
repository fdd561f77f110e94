/*
 * Turns one user string into a label text for each name. Pieces are separated by '|', and the i-th
 * piece belongs to the i-th name. A piece may contain " / " to divide the title from the subtitle.
 * A missing, blank or title-less piece falls back to the name as its title.
 */
#include "ql3d/labels/label_text.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ql3d {

namespace {

std::string trim(std::string_view s) {
    // Only space, tab, newline and carriage return count as blank; other whitespace is kept.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Always returns at least one piece: an empty text gives one empty piece, and "a||b" gives "a", ""
// and "b".
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            out.push_back(trim(text.substr(start)));
            return out;
        }
        out.push_back(trim(text.substr(start, bar - start)));
        start = bar + 1;
    }
}

}  // namespace

std::vector<LabelText> labelTexts(const std::vector<std::string>& names, const std::string& text) {
    const std::vector<std::string> parts = pieces(text);
    std::vector<LabelText> out;
    out.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Pieces beyond the number of names are ignored, and a name without a piece gets an empty
        // one, so its title is the name itself.
        const std::string piece = i < parts.size() ? parts[i] : std::string();
        LabelText label;
        if (piece.empty()) {
            label.title = names[i];
        } else {
            // The piece is trimmed, so a separator at either end has lost its outer space;
            // padding gives it back: " / 12:30" still means "no title, subtitle 12:30".
            const std::string padded = " " + piece + " ";
            // Only the first " / " splits, so "A / B / C" gives title "A" and subtitle "B / C",
            // while "A/B" has no spaces and stays a whole title.
            const size_t sep = padded.find(" / ");
            if (sep != std::string::npos) {
                label.title = trim(std::string_view(padded).substr(0, sep));
                label.subtitle = trim(std::string_view(padded).substr(sep + 3));
            } else {
                label.title = piece;
            }
            // A subtitle-only piece keeps its subtitle and takes the name as its title.
            if (label.title.empty()) label.title = names[i];
        }
        out.push_back(std::move(label));
    }
    return out;
}

}  // namespace ql3d
