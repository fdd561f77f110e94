/*
 * Reads, sets and unsets variables in the systemd user manager by running "systemctl --user". get
 * parses show-environment output, in which values may appear in $'…' quoting that unquoteDollar
 * resolves. set and unset pass name and value as a single argument.
 */
#include "qlinstall/user_environment.hpp"

#include "qlinstall/system.hpp"

#include <sstream>

namespace qlinstall {

namespace {

// Returns -1 for anything that is not a hex digit, which ends the \x loop.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text inside $'…' with the shell's backslash escapes resolved.
std::string unquoteDollar(const std::string& quoted) {
    // The input starts just after $' and ends at the first unescaped quote; an escaped \' reaches
    // the default case and stays a quote.
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '\'') break;
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= quoted.size()) {
            out += c;
            continue;
        }
        const char e = quoted[++i];
        switch (e) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'e': out += '\x1b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            // Takes one or two hex digits: \x41 gives 'A' and \x4 gives byte 4; with no digits,
            // "\x" is kept literally.
            case 'x': {
                int value = 0;
                size_t digits = 0;
                while (digits < 2 && i + 1 < quoted.size() && hexDigit(quoted[i + 1]) >= 0) {
                    value = value * 16 + hexDigit(quoted[++i]);
                    ++digits;
                }
                if (digits == 0) {
                    out += "\\x";
                } else {
                    out += static_cast<char>(value);
                }
                break;
            }
            default:
                // Takes up to three octal digits, so \101 gives 'A'; the value is masked to one
                // byte, so \777 (511) gives 0xFF.
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && i + 1 < quoted.size() && quoted[i + 1] >= '0' &&
                                    quoted[i + 1] <= '7';
                         ++k) {
                        value = value * 8 + (quoted[++i] - '0');
                    }
                    out += static_cast<char>(value & 0xFF);
                } else {
                    out += e;  // \\ \' \" \? and anything else stand for themselves
                }
        }
    }
    return out;
}

}  // namespace

// Only the first line that starts with NAME= is used; unquoted values are returned as they are,
// and a missing name gives nullopt.
std::optional<std::string> findInShowEnvironment(const std::string& output,
                                                 const std::string& name) {
    const std::string start = name + "=";
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) != 0) continue;
        const std::string value = line.substr(start.size());
        if (value.rfind("$'", 0) == 0) return unquoteDollar(value.substr(2));
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> SystemdUserEnvironment::get(const std::string& name) {
    const ProcessResult result = process(systemctl_, {"--user", "show-environment"}, false);
    // A non-zero exit status is treated as if the variable were not set.
    if (result.status != 0) return std::nullopt;
    return findInShowEnvironment(result.output, name);
}

void SystemdUserEnvironment::set(const std::string& name, const std::string& value) {
    process(systemctl_, {"--user", "set-environment", name + "=" + value}, true);
}

void SystemdUserEnvironment::unset(const std::string& name) {
    process(systemctl_, {"--user", "unset-environment", name}, true);
}

}  // namespace qlinstall
