/*
 * Writes and reads the one-line environment.d file that holds the search path variable.
 * environmentFileText checks and escapes a value inside double quotes, and
 * searchPathFromEnvironmentFile undoes that escaping, so a value written by one reads back
 * unchanged through the other.
 */
#include "qlinstall/environment_file.hpp"

#include "qlinstall/install.hpp"
#include "qlinstall/install_error.hpp"
#include "system/utf8.hpp"

#include <sstream>

namespace qlinstall {

namespace {

// Rejects every control byte, including tab and newline, as well as DEL and any position where
// utf8SequenceLength returns 0; valid multibyte sequences are stepped over whole. A newline would
// break the one-line format.
bool storable(const std::string& value) {
    for (size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7F) return false;
        const size_t length = utf8SequenceLength(value, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::string environmentFileText(const std::string& searchPath) {
    if (!storable(searchPath)) {
        throw fail("Der Suchpfad enthält Zeichen, die nicht gespeichert werden können.");
    }
    // Example: a:b$c"d becomes NAME="a:b$$c\"d" followed by a newline.
    std::string text = std::string(kSearchPathVariable) + "=\"";
    for (const char c : searchPath) {
        if (c == '\\' || c == '"' || c == '`') {
            text += '\\';
            text += c;
        } else if (c == '$') {
            text += "$$";  // environment.d expands $NAME; $$ is a plain dollar
        } else {
            text += c;
        }
    }
    return text + "\"\n";
}

// Only the first line that starts with NAME=" is used: if it has no closing quote the result is
// nullopt, even when a later line would match, and text after the closing quote is ignored.
std::optional<std::string> searchPathFromEnvironmentFile(const std::string& text) {
    const std::string start = std::string(kSearchPathVariable) + "=\"";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) != 0) continue;
        std::string value;
        for (size_t i = start.size(); i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') return value;
            // A backslash at the end of the line has nothing to escape and is kept as itself by
            // the last branch.
            if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (c == '$' && i + 1 < line.size() && line[i + 1] == '$') {
                value += '$';
                ++i;
            } else {
                value += c;
            }
        }
        return std::nullopt;  // no closing quote
    }
    return std::nullopt;
}

}  // namespace qlinstall
