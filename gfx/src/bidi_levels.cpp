/*
 * Wraps ICU's bidirectional algorithm for sequences of code points. bidiLevels converts the code
 * points to UTF-16 and lets ICU resolve the paragraph level and the per-unit levels. It then maps
 * those levels back to one per code point. anyRightToLeft is a quick scan that lets callers skip
 * that work, and visualOrder turns run levels into the left-to-right order of the runs.
 */
#include "bidi_levels.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>
#include <numeric>

namespace gfx {

namespace {

struct UBiDiDeleter {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}  // namespace

BidiLevels bidiLevels(std::span<const std::uint32_t> codepoints) {
    BidiLevels result;
    result.levels.assign(codepoints.size(), 0);
    if (codepoints.empty()) return result;

    // ICU reads UTF-16; remember where each character starts.
    std::vector<UChar> units;
    std::vector<std::size_t> starts(codepoints.size());
    units.reserve(codepoints.size());
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        starts[i] = units.size();
        // Values past U+10FFFF become U+FFFD, so the surrogate macros only see valid code points.
        const std::uint32_t cp = codepoints[i] <= 0x10FFFF ? codepoints[i] : 0xFFFD;
        if (U_IS_BMP(cp)) {
            units.push_back(static_cast<UChar>(cp));
        } else {
            // A character above the BMP takes two units, and starts keeps the index of its first:
            // code points 0x41, 0x1F600, 0x5D0 start at units 0, 1 and 3.
            units.push_back(U16_LEAD(cp));
            units.push_back(U16_TRAIL(cp));
        }
    }

    // Whatever ICU cannot do (out of memory) leaves the line left to right.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, UBiDiDeleter> bidi(ubidi_open());
    if (!bidi) return result;
    ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR,
                  nullptr, &status);
    const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    if (U_FAILURE(status) || !levels) return result;
    result.paragraph = ubidi_getParaLevel(bidi.get()) & 1;
    // Each character takes the level of its first UTF-16 unit.
    for (std::size_t i = 0; i < codepoints.size(); ++i) result.levels[i] = levels[starts[i]];
    return result;
}

bool anyRightToLeft(std::span<const std::uint32_t> codepoints) {
    for (const std::uint32_t cp : codepoints) {
        if (cp > 0x10FFFF) continue;
        switch (u_charDirection(static_cast<UChar32>(cp))) {
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_ARABIC_NUMBER:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_RIGHT_TO_LEFT_ISOLATE:
                return true;
            default:
                break;
        }
    }
    return false;
}

std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> runLevels) {
    // Levels ICU refuses (above its highest) leave the runs in logical order.
    std::vector<int32_t> map(runLevels.size());
    std::iota(map.begin(), map.end(), 0);
    // ICU fills map with the logical run index for each visual position; levels 0, 1, 1 give 0, 2,
    // 1.
    if (!map.empty())
        ubidi_reorderVisual(runLevels.data(), static_cast<int32_t>(map.size()), map.data());
    return std::vector<std::size_t>(map.begin(), map.end());
}

}  // namespace gfx
