// ql3d::labelTexts on the input: the label text up to the first NUL byte, then the station names,
// one per line (three fixed names when the input has no NUL). Each station gets one label; an
// empty piece gives its name; otherwise title and subtitle are trimmed, free of '|', taken from
// the station's own piece in that order, split where the piece has a slash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.hpp"
#include "ql3d/labels/label_text.hpp"

namespace {

constexpr std::size_t kMaxNames = 64;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool trimmed(const std::string& text) {
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

// The raw pieces between the bars.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) return out;
        start = bar + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string text(input.substr(0, nul));
    std::vector<std::string> names{"A", "B", "C"};
    if (nul != std::string_view::npos) {
        names.clear();
        std::string_view rest = input.substr(nul + 1);
        while (names.size() < kMaxNames) {
            const std::size_t end = rest.find('\n');
            names.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }

    const std::vector<ql3d::LabelText> labels = ql3d::labelTexts(names, text);
    if (labels.size() != names.size()) qlfuzz::fail("one label per station");
    const std::vector<std::string_view> raw = pieces(text);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const ql3d::LabelText& label = labels[i];
        const std::string_view piece = i < raw.size() ? raw[i] : std::string_view();
        bool empty = true;
        for (char c : piece) empty = empty && blank(c);
        if (empty) {
            if (label.title != names[i] || !label.subtitle.empty()) qlfuzz::fail("empty piece");
            continue;
        }
        if (label.title.empty() && !names[i].empty()) qlfuzz::fail("label without a title");
        if (!trimmed(label.subtitle) || label.subtitle.find('|') != std::string::npos)
            qlfuzz::fail("subtitle not trimmed or holds a bar");
        std::size_t after = 0;
        if (label.title != names[i]) {
            if (!trimmed(label.title)) qlfuzz::fail("title not trimmed");
            after = piece.find(label.title);
            if (after == std::string_view::npos) qlfuzz::fail("title not from its piece");
            after += label.title.size();
        }
        if (!label.subtitle.empty()) {
            const std::size_t slash = piece.find('/', after);
            if (slash == std::string_view::npos ||
                piece.find(label.subtitle, slash + 1) == std::string_view::npos) {
                qlfuzz::fail("subtitle not after a slash of its piece");
            }
        }
    }
    return 0;
}
