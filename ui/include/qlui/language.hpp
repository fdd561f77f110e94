#pragma once

#include <string>
#include <vector>

namespace qlui {

// The user's preferred languages as locale tags, best first: the entries of LANGUAGE (a
// colon-separated list), then the messages locale (the first set of LC_ALL, LC_MESSAGES, LANG).
// "C" and "POSIX" name no language and are left out, as are tags longer than 255 bytes.
std::vector<std::string> systemLanguages();

// The catalogue code for a locale tag ("de_DE.UTF-8" gives "de", "zh_CN" gives "zh-Hans"), or
// empty when the tag names no catalogue language.
std::string normalizeLanguage(std::string tag);

// The code for an entry of the language choice: 1 to 14 pick from languageCodes; any other
// index ("automatic") gives the first system language that has a code, else "en".
std::string languageForIndex(int index);

}  // namespace qlui
