/*
 * Checks the translation sources before they become the catalogue. keys.txt holds the sorted
 * German keys, one .tsv file per language holds key, tab and text in key order, and pinned.tsv
 * fixes certain texts. checkCatalog reads the keys first and stops when they are broken. Otherwise
 * it fills rows (column 0 is the key, column n is the text for languageCodes[n]) and runs the
 * language, pinned, product-name and English-as-key checks, all adding to one Problems list. On
 * any problem rows are cleared and the message lists at most 50 problems plus a count of the rest.
 */
#include "catalog_check.hpp"

#include "qlui/format_placeholders.hpp"

#include <algorithm>

namespace qlui {

namespace {

constexpr std::size_t kMaxProblems = 50;
constexpr std::string_view kProductName = "Quorlam 3D";

// Counts every problem but keeps only the first kMaxProblems lines: 53 problems give 50 lines and
// "… und 3 weitere Fehler".
class Problems {
  public:
    void add(std::string line) {
        if (lines_.size() < kMaxProblems) lines_.push_back(std::move(line));
        ++count_;
    }
    bool empty() const { return count_ == 0; }
    std::size_t count() const { return count_; }
    std::string text() const {
        std::string out;
        for (const std::string& line : lines_) out += line + "\n";
        if (count_ > lines_.size()) {
            out += "… und " + std::to_string(count_ - lines_.size()) + " weitere Fehler\n";
        }
        return out;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
};

// A final line feed adds no empty line, but an empty line in the middle does: "a\nb\n" gives two
// lines, "a\n\nb" gives three, and empty content gives none.
std::vector<std::string_view> splitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        lines.push_back(content.substr(0, end));
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

// There is always at least one field: "a\tb\t" gives three, the last one empty.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// Escaping keeps tabs and line feeds visible inside one-line problem reports.
std::string shown(std::string_view text) {
    return "\"" + escapeCatalogText(text) + "\"";
}

std::string where(std::string_view file, std::size_t line) {
    return std::string(file) + " Zeile " + std::to_string(line) + ": ";
}

// nextPlaceholder advances pos itself, and the loop ends at the first empty result; "keine" marks
// a text with no placeholders.
std::string placeholderList(std::string_view text) {
    std::string list;
    std::size_t pos = 0;
    for (std::string_view p = nextPlaceholder(text, pos); !p.empty();
         p = nextPlaceholder(text, pos)) {
        if (!list.empty()) list += ' ';
        list += p;
    }
    return list.empty() ? "keine" : list;
}

// Unescapes one field; reports bad escapes and NUL bytes, which a C string cannot hold.
bool readField(std::string_view escaped, std::string& text, const std::string& at,
               Problems& problems) {
    // Each failing field adds exactly one problem and returns false, so the caller just skips the
    // line.
    if (!unescapeCatalogText(escaped, text)) {
        problems.add(at + "ungültige Escape-Folge in \"" + std::string(escaped) + "\"");
        return false;
    }
    // The built catalogue compares cells as C strings, where a NUL would cut the text short.
    if (text.find('\0') != std::string::npos) {
        problems.add(at + "Nullbyte im Text");
        return false;
    }
    return true;
}

// Index of the key in the sorted key list, or keys.size().
std::size_t findKey(const std::vector<std::string>& keys, const std::string& key) {
    // This binary search needs keys sorted, which readKeys proves before any other check runs.
    const auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return it != keys.end() && *it == key ? static_cast<std::size_t>(it - keys.begin())
                                          : keys.size();
}

bool readKeys(std::string_view content, std::size_t expectedRows, std::vector<std::string>& keys,
              Problems& problems) {
    const std::vector<std::string_view> lines = splitLines(content);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string at = where("keys.txt", i + 1);
        std::string key;
        // A skipped line still counts toward the row total compared below.
        if (!readField(lines[i], key, at, problems)) continue;
        if (key.empty()) {
            problems.add(at + "leerer Schlüssel");
            continue;
        }
        // The strict comparison also catches duplicates, because an equal key is not less than the
        // one before it.
        if (!keys.empty() && !(keys.back() < key)) {
            problems.add(at + "nicht streng nach Bytes aufsteigend sortiert: " + shown(key) +
                         " nach " + shown(keys.back()));
        }
        keys.push_back(std::move(key));
    }
    if (lines.size() != expectedRows) {
        problems.add("keys.txt: " + std::to_string(lines.size()) + " Schlüssel, erwartet " +
                     std::to_string(expectedRows));
    }
    // Problems is still empty when this is called, so only key problems can make this false.
    return problems.empty();
}

void readLanguage(std::size_t column, std::string_view content,
                  const std::vector<std::string>& keys, std::vector<CatalogTexts>& rows,
                  Problems& problems) {
    const std::string file = std::string(languageCodes[column]) + ".tsv";
    // Only this file's own problems decide whether the order check below runs.
    const std::size_t before = problems.count();
    // 0 means the key has not been seen yet; line numbers start at 1, so 0 stays free.
    std::vector<std::size_t> lineOf(keys.size(), 0);
    const std::vector<std::string_view> lines = splitLines(content);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string at = where(file, i + 1);
        const std::vector<std::string_view> fields = splitTabs(lines[i]);
        // "key\ttext\textra" has three fields and is refused, so a text can never hold a raw tab.
        if (fields.size() != 2) {
            problems.add(at + "genau ein Tabulator erwartet");
            continue;
        }
        std::string key, text;
        if (!readField(fields[0], key, at, problems) || !readField(fields[1], text, at, problems)) {
            continue;
        }
        const std::size_t index = findKey(keys, key);
        if (index == keys.size()) {
            problems.add(at + "Schlüssel nicht in keys.txt: " + shown(key));
            continue;
        }
        if (lineOf[index] != 0) {
            problems.add(at + "Schlüssel doppelt (zuerst in Zeile " +
                         std::to_string(lineOf[index]) + "): " + shown(key));
            continue;
        }
        // Even an empty text or a placeholder mismatch marks the key as seen and is stored, so no
        // second "missing" report follows; the problem still fails the check.
        lineOf[index] = i + 1;
        if (text.empty()) {
            problems.add(at + "leerer Text für " + shown(key));
        } else if (!samePlaceholders(key, text)) {
            problems.add(at + "Platzhalter (" + placeholderList(text) +
                         ") weichen vom Schlüssel ab (" + placeholderList(key) +
                         "): " + shown(key));
        }
        rows[index][column] = std::move(text);
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (lineOf[index] == 0) problems.add(file + ": Schlüssel fehlt: " + shown(keys[index]));
    }
    if (problems.count() != before) return;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (lineOf[index] != index + 1) {
            problems.add(where(file, lineOf[index]) + "Reihenfolge weicht von keys.txt ab: " +
                         shown(keys[index]) + " gehört in Zeile " + std::to_string(index + 1));
            return;
        }
    }
}

void checkPinned(std::string_view content, const std::vector<std::string>& keys,
                 const std::vector<CatalogTexts>& rows, Problems& problems) {
    const std::vector<std::string_view> lines = splitLines(content);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string at = where("pinned.tsv", i + 1);
        const std::vector<std::string_view> fields = splitTabs(lines[i]);
        if (fields.size() != 3) {
            problems.add(at + "genau zwei Tabulatoren erwartet");
            continue;
        }
        // The search starts at column 1 because column 0 holds the keys, not a language.
        std::size_t column = 1;
        while (column < languageCount && fields[0] != languageCodes[column]) ++column;
        if (column == languageCount) {
            problems.add(at + "unbekannter Sprachcode " + shown(fields[0]));
            continue;
        }
        std::string key, text;
        if (!readField(fields[1], key, at, problems) || !readField(fields[2], text, at, problems)) {
            continue;
        }
        const std::size_t index = findKey(keys, key);
        if (index == keys.size()) {
            problems.add(at + "Schlüssel nicht in keys.txt: " + shown(key));
            continue;
        }
        // An empty cell means its language line was missing or broken, which was already reported,
        // so it is not compared again.
        const std::string& actual = rows[index][column];
        if (!actual.empty() && actual != text) {
            // index + 1 is the line where the key belongs in the language file.
            problems.add(std::string(languageCodes[column]) + ".tsv Zeile " +
                         std::to_string(index + 1) + ": festgelegter Text für " + shown(key) +
                         " muss " + shown(text) + " sein, ist " + shown(actual));
        }
    }
}

void checkProductName(const std::vector<std::string>& keys, const std::vector<CatalogTexts>& rows,
                      Problems& problems) {
    // The product name must exist as a key and read the same in every language.
    const std::size_t index = findKey(keys, std::string(kProductName));
    if (index == keys.size()) {
        problems.add("keys.txt: Schlüssel " + shown(kProductName) + " fehlt");
        return;
    }
    for (std::size_t column = 1; column < languageCount; ++column) {
        const std::string& text = rows[index][column];
        if (!text.empty() && text != kProductName) {
            problems.add(std::string(languageCodes[column]) + ".tsv Zeile " +
                         std::to_string(index + 1) + ": " + shown(kProductName) +
                         " muss in allen Sprachen gleich bleiben, ist " + shown(text));
        }
    }
}

// The count of rows whose English text equals the key must match englishAsKeyRows exactly, so
// adding or removing such a row needs that constant changed too.
void checkEnglishAsKey(const std::vector<CatalogTexts>& rows, Problems& problems) {
    const auto same = static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [](const CatalogTexts& row) { return row[1] == row[0]; }));
    if (same != englishAsKeyRows) {
        problems.add("en.tsv: " + std::to_string(same) +
                     " Zeilen mit englischem Text gleich dem Schlüssel, erwartet " +
                     std::to_string(englishAsKeyRows));
    }
}

}  // namespace

bool unescapeCatalogText(std::string_view escaped, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            text += escaped[i];
            continue;
        }
        if (++i == escaped.size()) return false;
        switch (escaped[i]) {
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

// This is the inverse of unescapeCatalogText: unescaping the result gives the input back.
std::string escapeCatalogText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool checkCatalog(const CatalogSources& sources, std::size_t expectedRows,
                  std::vector<CatalogTexts>& rows, std::string* message) {
    // Rows are cleared up front and again on failure, so a caller never keeps a partly filled
    // table.
    rows.clear();
    Problems problems;
    std::vector<std::string> keys;
    // Everything else is matched against the keys, so broken keys end the check.
    if (readKeys(sources.keys, expectedRows, keys, problems)) {
        // Rows are sized from the keys actually read, which readKeys has already matched against
        // expectedRows.
        rows.resize(keys.size());
        for (std::size_t index = 0; index < keys.size(); ++index) rows[index][0] = keys[index];
        for (std::size_t column = 1; column < languageCount; ++column) {
            // sources.languages starts at index 0 for catalogue column 1.
            readLanguage(column, sources.languages[column - 1], keys, rows, problems);
        }
        checkPinned(sources.pinned, keys, rows, problems);
        checkProductName(keys, rows, problems);
        checkEnglishAsKey(rows, problems);
    }
    if (problems.empty()) return true;
    rows.clear();
    if (message) *message = problems.text();
    return false;
}

}  // namespace qlui
