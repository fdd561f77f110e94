/*
 * Builds every first-part and second-part pair, shuffles them once in the constructor with the
 * caller's generator, and hands them out in that order through take(). Once the pairs are used up,
 * take() switches to numbered names from the fallback text, so it never runs dry. Names stay
 * unique only while no two pairs join to the same text.
 */
#include "support/synthetic_names.hpp"

#include <utility>

namespace qltest {

NamePool::NamePool(SplitMix64& random, const std::vector<std::string>& firsts,
                   const std::vector<std::string>& seconds, std::string fallback)
    : fallback_(std::move(fallback)) {
    for (const std::string& a : firsts) {
        for (const std::string& b : seconds) names_.push_back(a + b);
    }
    // This is a Fisher–Yates shuffle from the back: slot i-1 swaps with a random slot below i. It
    // draws size-1 numbers, and none for zero or one name.
    for (size_t i = names_.size(); i > 1; --i) {
        std::swap(names_[i - 1], names_[random.below(i)]);
    }
}

std::string NamePool::take() {
    if (next_ < names_.size()) return names_[next_++];
    // placeNames has 24 × 12 = 288 pairs, so call 289 gives "Ortsteil 1" and call 290 gives
    // "Ortsteil 2".
    return fallback_ + " " + std::to_string(++next_ - names_.size());
}

NamePool placeNames(SplitMix64& random) {
    return NamePool(
        random, {"Linden", "Birken", "Eichen", "Rosen",   "Mühlen", "Kirch", "Brunnen", "Buchen",
                 "Erlen",  "Weiden", "Tannen", "Fichten", "Grün",   "Stein", "Sand",    "Wiesen",
                 "Hasel",  "Falken", "Reh",    "Wolfs",   "Sonnen", "Nord",  "Süd",     "Ober"},
        {"au", "feld", "dorf", "hausen", "heim", "hof", "berg", "tal", "brück", "werder", "winkel",
         "hagen"},
        "Ortsteil");
}

NamePool streetNames(SplitMix64& random) {
    return NamePool(random, {"Linden",   "Birken",    "Goethe",  "Schiller", "Bahnhof", "Kirch",
                             "Schul",    "Garten",    "Mühlen",  "Haupt",    "Markt",   "Rosen",
                             "Ahorn",    "Kastanien", "Uhland",  "Lessing",  "Heine",   "Fontane",
                             "Humboldt", "Brunnen",   "Post",    "Wiesen",   "Feld",    "Wald",
                             "Berg",     "Tal",       "Burg",    "Turm",     "Hafen",   "Brücken",
                             "Ufer",     "Schloss",   "Kloster", "Mozart",   "Bach",    "Händel"},
                    {"straße", "weg", "allee", "ring", "gasse", "damm"}, "Planstraße");
}

}  // namespace qltest
