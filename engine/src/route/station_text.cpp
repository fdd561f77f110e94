/*
 * Parses station text into names and geographic positions. The text is split at commas and
 * semicolons, and each piece is either a "latitude longitude" pair or a place name looked up in
 * the places dataset. Only plain decimals in coordinate range count as a pair, and anything else
 * falls back to the name lookup. The result needs 2 to 32 stations, and on failure out stays
 * untouched and the message is set.
 */
#include "ql3d/route/station_text.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace ql3d {

namespace {

// Checked on the raw bytes before any splitting.
constexpr size_t kMaxTextBytes = 4096;
// Counted after empty pieces are dropped.
constexpr size_t kMaxStations = 32;

bool fail(std::string* message, std::string text) {
    if (message != nullptr) *message = std::move(text);
    return false;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// An optional sign and decimal digits with at most one '.', at least one digit. Advances pos
// past it. Integer parts beyond three significant digits are far outside any coordinate and
// come back as infinity, so that no conversion has to handle them.
bool readNumber(std::string_view s, size_t* pos, double* out) {
    size_t i = *pos;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t start = i;
    bool dot = false;
    size_t digits = 0;
    size_t integerDigits = 0;  // significant ones, without leading zeros
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            ++digits;
            // "007.5" counts one integer digit, while "1234" counts four and yields infinity.
            if (!dot && (integerDigits > 0 || s[i] != '0')) ++integerDigits;
        } else if (s[i] == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    // A lone sign or "." has no digit, so it fails and pos stays where it was.
    if (digits == 0) return false;
    *pos = i;
    double value = std::numeric_limits<double>::infinity();
    if (integerDigits <= 3) {
        const auto [end, ec] =
            std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::fixed);
        // Out of range with at most three integer digits means too small for a double.
        if (ec == std::errc::result_out_of_range) {
            // For example, a fraction with hundreds of leading zeros underflows and becomes 0.
            value = 0.0;
        } else if (ec != std::errc() || end != s.data() + i) {
            return false;
        }
    }
    *out = negative ? -value : value;
    return true;
}

size_t skipSpaces(std::string_view s, size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

// "latitude longitude" within the coordinate ranges; the result is (longitude, latitude).
bool coordinatePair(std::string_view piece, ql::Point* out) {
    double lat = 0.0;
    double lon = 0.0;
    size_t i = skipSpaces(piece, 0);
    if (!readNumber(piece, &i, &lat)) return false;
    const size_t gap = skipSpaces(piece, i);
    // The two numbers need at least one space between them. A tab between them fails here, and the
    // piece is then tried as a name.
    if (gap == i) return false;
    i = gap;
    if (!readNumber(piece, &i, &lon)) return false;
    if (skipSpaces(piece, i) != piece.size()) return false;
    // The negated tests also reject the infinity from readNumber. For example, "48.2 16.4" gives
    // {16.4, 48.2}.
    if (!(std::fabs(lat) <= 85.0) || !(std::fabs(lon) <= 180.0)) return false;
    *out = {lon, lat};
    return true;
}

}  // namespace

bool parseStationText(const std::string& text, const ql::Dataset& places, StationList* out,
                      std::string* message) {
    if (text.size() > kMaxTextBytes) return fail(message, "Zu viele Stationen");
    StationList list;
    std::string_view rest = text;
    while (true) {
        // Every comma splits, so "48,2 16,4" becomes the pieces "48", "2 16" and "4", and each is
        // then tried as a name.
        const size_t cut = rest.find_first_of(",;");
        const std::string_view piece = trimmed(rest.substr(0, cut));
        // Empty pieces, as from ",," or a trailing separator, add no station.
        if (!piece.empty()) {
            ql::Point at;
            if (!coordinatePair(piece, &at)) {
                const std::string name(piece);
                int index = places.findPlace(name, true);
                // findPlace is called with true first, and with false only if that finds nothing.
                if (index < 0) index = places.findPlace(name, false);
                if (index < 0 || static_cast<size_t>(index) >= places.records.size()) {
                    return fail(message, "Station nicht im Paket gefunden: " + name);
                }
                const ql::CountryRecord& record = places.records[static_cast<size_t>(index)];
                // The anchor is stored as (longitude, latitude), the same order coordinatePair
                // produces.
                at = {static_cast<double>(record.anchorLon), static_cast<double>(record.anchorLat)};
            }
            // The trimmed piece is kept as the name, even when it was a coordinate pair.
            list.names.emplace_back(piece);
            list.positions.push_back(at);
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    if (list.names.size() < 2) return fail(message, "Mindestens zwei Stationen angeben");
    if (list.names.size() > kMaxStations) return fail(message, "Hoechstens 32 Stationen");
    // With a null out the text is only validated.
    if (out != nullptr) *out = std::move(list);
    return true;
}

}  // namespace ql3d
