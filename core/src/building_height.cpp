/*
 * Reads a building's height in metres from its attribute text and falls back to 6 metres for
 * anything that does not parse. The text must be the prefix "ql-height-m:" followed by digits with
 * at most one '.'. The optional flag tells whether the returned value came from the text.
 */
#include "ql/building_height.hpp"

#include <cmath>
#include <cstring>

namespace ql {

namespace {
constexpr char kPrefix[] = "ql-height-m:";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
// Up to 32 characters after the prefix are read; a 33rd makes the whole text count as unmeasured.
constexpr size_t kMaxValueLength = 32;
constexpr double kDefaultHeight = 6.0;
constexpr double kMinHeight = 0.5;
constexpr double kMaxHeight = 1200.0;
}  // namespace

double regionalBuildingHeight(const Dataset& data, const CountryRecord& record, bool* measured) {
    if (measured) *measured = false;
    const char* text = data.str(record.attribute);
    if (std::strncmp(text, kPrefix, kPrefixLength) != 0) return kDefaultHeight;

    const char* digits = text + kPrefixLength;
    double value = 0.0;
    double place = 0.1;
    bool fraction = false;
    bool anyDigit = false;
    // Digits are accumulated with fma. For "12.5" the integer part gives 1, then 12; the '.'
    // switches to fraction mode, and the 5 adds 5 * 0.1, giving 12.5.
    for (size_t i = 0; digits[i] != '\0'; ++i) {
        if (i == kMaxValueLength) return kDefaultHeight;
        const char c = digits[i];
        if (c >= '0' && c <= '9') {
            const double digit = c - '0';
            if (!fraction) {
                value = std::fma(value, 10.0, digit);
            } else {
                value = std::fma(digit, place, value);
                place *= 0.1;
            }
            anyDigit = true;
            // Stops as soon as the value passes 1200, so a long run of digits cannot grow it any
            // further.
            if (value > kMaxHeight) return kDefaultHeight;
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            return kDefaultHeight;
        }
    }
    // With no digit (as in "" or ".") or a value under 0.5, the result is the default and the flag
    // is false. A leading '.' is allowed: ".7" is measured as 0.7.
    const bool ok = anyDigit && value >= kMinHeight && value <= kMaxHeight;
    if (measured) *measured = ok;
    return ok ? value : kDefaultHeight;
}

}  // namespace ql
