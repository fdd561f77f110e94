#include "bidi_levels.hpp"

#include <hb.h>

#include <algorithm>

namespace gfx {

namespace {

enum class Type : std::uint8_t { L, R, Number, Separator, Terminator, Neutral, Mark };

Type typeOf(std::uint32_t cp) {
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    switch (cp) {
        case 0x200E:  // left-to-right mark
            return Type::L;
        case 0x200F:  // right-to-left mark
        case 0x061C:  // Arabic letter mark
            return Type::R;
        case '+':
        case '-':
        case ',':
        case '.':
        case '/':
        case ':':
        case 0x00A0:  // no-break space
        case 0x060C:  // Arabic comma
        case 0x202F:  // narrow no-break space
            return Type::Separator;
        case '#':
        case '%':
        case 0x00B0:  // degree sign
        case 0x2030:  // per mille sign
            return Type::Terminator;
        default:
            break;
    }
    switch (hb_unicode_general_category(funcs, cp)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_FORMAT:  // joiners and the like
            return Type::Mark;
        case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER:
            return Type::Number;
        case HB_UNICODE_GENERAL_CATEGORY_CURRENCY_SYMBOL:
            return Type::Terminator;
        default:
            break;
    }
    const hb_script_t script = hb_unicode_script(funcs, cp);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
        script == HB_SCRIPT_UNKNOWN) {
        return Type::Neutral;
    }
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? Type::R : Type::L;
}

bool strong(Type t) {
    return t == Type::L || t == Type::R;
}

}  // namespace

BidiLevels bidiLevels(std::span<const std::uint32_t> codepoints) {
    const std::size_t n = codepoints.size();
    std::vector<Type> types(n);
    for (std::size_t i = 0; i < n; ++i) types[i] = typeOf(codepoints[i]);

    BidiLevels result;
    const auto first = std::find_if(types.begin(), types.end(), strong);
    result.paragraph = first != types.end() && *first == Type::R ? 1 : 0;
    const Type edge = result.paragraph ? Type::R : Type::L;  // before the start, after the end

    // A mark takes the type of what it follows.
    for (std::size_t i = 0; i < n; ++i) {
        if (types[i] == Type::Mark) types[i] = i > 0 ? types[i - 1] : edge;
    }
    // A lone separator between numbers and terminators beside numbers belong to the number;
    // the others are neutral.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (types[i] == Type::Separator && types[i - 1] == Type::Number &&
            types[i + 1] == Type::Number) {
            types[i] = Type::Number;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (types[i] != Type::Terminator) continue;
        std::size_t end = i;
        while (end < n && types[end] == Type::Terminator) ++end;
        const bool number =
            (i > 0 && types[i - 1] == Type::Number) || (end < n && types[end] == Type::Number);
        std::fill(types.begin() + i, types.begin() + end, number ? Type::Number : Type::Neutral);
        i = end - 1;
    }
    for (Type& t : types) {
        if (t == Type::Separator) t = Type::Neutral;
    }
    // A number after left-to-right letters (or at the start of a left-to-right line) is
    // left-to-right text itself.
    Type lastStrong = edge;
    for (Type& t : types) {
        if (strong(t)) lastStrong = t;
        if (t == Type::Number && lastStrong == Type::L) t = Type::L;
    }
    // Neutrals between two sides of one direction take it, others the line's direction; numbers
    // count as right-to-left here.
    const auto side = [](Type t) { return t == Type::L ? Type::L : Type::R; };
    for (std::size_t i = 0; i < n; ++i) {
        if (types[i] != Type::Neutral) continue;
        std::size_t end = i;
        while (end < n && types[end] == Type::Neutral) ++end;
        const Type before = i > 0 ? side(types[i - 1]) : edge;
        const Type after = end < n ? side(types[end]) : edge;
        std::fill(types.begin() + i, types.begin() + end, before == after ? before : edge);
        i = end - 1;
    }

    result.levels.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Type t = types[i];
        if (result.paragraph == 0)
            result.levels[i] = t == Type::L ? 0 : t == Type::R ? 1 : 2;
        else
            result.levels[i] = t == Type::R ? 1 : 2;
    }
    return result;
}

std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> runLevels) {
    std::vector<std::size_t> order(runLevels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (runLevels.empty()) return order;
    const std::uint8_t highest = *std::max_element(runLevels.begin(), runLevels.end());
    std::uint8_t lowestOdd = 255;
    for (std::uint8_t level : runLevels) {
        if (level % 2 == 1) lowestOdd = std::min(lowestOdd, level);
    }
    // From the highest level down to the lowest odd one, every stretch at that level or above
    // turns round.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && runLevels[order[end]] >= level) ++end;
            std::reverse(order.begin() + i, order.begin() + end);
            i = end;
        }
    }
    return order;
}

}  // namespace gfx
