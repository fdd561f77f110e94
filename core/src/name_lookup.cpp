/*
 * Looks names up in datasets of country or place records, matching ASCII letters without regard to
 * case against a record's display label or its plain name. Countries take the first exact match,
 * then an exact three-letter code, then the first partial match; places take the highest-ranked
 * exact match, then the highest-ranked partial one. resolveName chains these over a country
 * dataset and up to two place datasets, trying all exact searches before any partial one.
 */
#include "ql/name_lookup.hpp"

#include <string_view>

namespace ql {

namespace {

// ASCII letters only, on unsigned bytes: independent of the locale, and other bytes (UTF-8
// included) stay as they are.
char foldAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + ('a' - 'A')) : c;
}

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = foldAscii(c);
    return out;
}

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Queries are folded and trimmed; record texts are only folded.
std::string normalisedQuery(const std::string& query) {
    const std::string text = folded(query);
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool equalsFolded(const char* text, const std::string& query) {
    for (size_t i = 0; i < query.size(); ++i) {
        // query is already folded, so only the record text is folded as it is walked; a NUL before
        // the query ends means the text is shorter.
        if (text[i] == '\0' || foldAscii(text[i]) != query[i]) return false;
    }
    // After every query character matched, the text must end there too: berlin does not equal
    // berlin-mitte.
    return text[query.size()] == '\0';
}

bool containsFolded(const char* text, const std::string& query) {
    // Builds a folded copy of the record text for every test.
    return folded(text).find(query) != std::string::npos;
}

const char* labelOf(const Dataset& data, const CountryRecord& record) {
    const char* display = data.str(record.displayName);
    // An empty display name falls back to the plain name.
    return display[0] != '\0' ? display : data.str(record.name);
}

bool namedExactly(const Dataset& data, const CountryRecord& record, const std::string& query) {
    return equalsFolded(labelOf(data, record), query) || equalsFolded(data.str(record.name), query);
}

bool namedPartly(const Dataset& data, const CountryRecord& record, const std::string& query) {
    return containsFolded(labelOf(data, record), query) ||
           containsFolded(data.str(record.name), query);
}

// The matching record of greatest rank; only a strictly greater rank replaces the best, which
// starts at -1, so the first wins ties and a rank of -1 or less (or NaN) never wins.
template <typename Match>
int bestRanked(const Dataset& data, Match matches) {
    int best = -1;
    double bestRank = -1.0;
    for (size_t i = 0; i < data.records.size(); ++i) {
        const CountryRecord& record = data.records[i];
        if (record.rank > bestRank && matches(record)) {
            best = static_cast<int>(i);
            bestRank = record.rank;
        }
    }
    return best;
}

bool takesPart(const Dataset* data) {
    return data != nullptr && !data->records.empty();
}

}  // namespace

int Dataset::findCountry(const std::string& query, bool* fuzzy, bool exactOnly) const {
    if (fuzzy) *fuzzy = false;
    const std::string q = normalisedQuery(query);
    // A query of nothing but blanks trims to empty and matches nothing.
    if (q.empty()) return -1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (namedExactly(*this, records[i], q)) return static_cast<int>(i);
    }
    // Only a query of exactly three characters after trimming is tried as a code, and only after
    // no record carries it as a name: " deu " checks names first, then codes.
    if (q.size() == 3) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (equalsFolded(str(records[i].code), q)) return static_cast<int>(i);
        }
    }
    if (exactOnly) return -1;
    for (size_t i = 0; i < records.size(); ++i) {
        // The partial pass takes the first record in dataset order, not the highest ranked, and is
        // the only case that sets *fuzzy.
        if (namedPartly(*this, records[i], q)) {
            if (fuzzy) *fuzzy = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Dataset::findPlace(const std::string& query, bool exactOnly) const {
    const std::string q = normalisedQuery(query);
    if (q.empty()) return -1;
    const int exact =
        bestRanked(*this, [&](const CountryRecord& r) { return namedExactly(*this, r, q); });
    // exactOnly stops before the partial pass even when nothing matched, returning -1.
    if (exact >= 0 || exactOnly) return exact;
    return bestRanked(*this, [&](const CountryRecord& r) { return namedPartly(*this, r, q); });
}

NameMatch resolveName(const Dataset& countries, const Dataset* places, const std::string& name,
                      const Dataset* secondPlaces, bool secondFirst) {
    const auto country = [&](bool exactOnly) -> NameMatch {
        if (!takesPart(&countries)) return {};
        const int index = countries.findCountry(name, nullptr, exactOnly);
        // The bool field is false for a country result and true for a place result.
        return index >= 0 ? NameMatch{index, false, &countries} : NameMatch{};
    };
    const auto place = [&](const Dataset* data, bool exactOnly) -> NameMatch {
        if (!takesPart(data)) return {};
        const int index = data->findPlace(name, exactOnly);
        return index >= 0 ? NameMatch{index, true, data} : NameMatch{};
    };
    const auto found = [](const NameMatch& m) { return m.index >= 0; };

    // Exact searches run everywhere before any partial one, so an exact place name beats a partial
    // country match.
    NameMatch m = country(true);
    if (found(m)) return m;
    if (secondFirst && found(m = place(secondPlaces, true))) return m;
    if (found(m = place(places, true))) return m;
    if (!secondFirst && found(m = place(secondPlaces, true))) return m;
    if (found(m = country(false))) return m;
    // The fuzzy passes search the first place dataset first whatever `secondFirst` says.
    if (found(m = place(places, false))) return m;
    if (found(m = place(secondPlaces, false))) return m;
    return {};
}

}  // namespace ql
