/*
 * Resolves each product's interface language once per process and fills in a missing preference
 * file with it. Both products' codes are read on the first call, and an empty stored code takes
 * the automatic choice.
 */
#include "qlui/preferences.hpp"

#include "qlui/language.hpp"

#include <array>
#include <cstdlib>

namespace qlui {

namespace {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

}  // namespace

const std::string& currentLanguage(Product product) {
    // Read once per process: a language saved later takes effect at the next start.
    static const std::array<std::string, 2> codes = [] {
        const std::string fallback = languageForIndex(0);
        const std::string home = homeFolder();
        // Product 0 stands for every product other than 1, so slot 0 is the 2D product and slot 1
        // the 3D product.
        std::array<std::string, 2> result{readLanguage(0, home), readLanguage(1, home)};
        for (std::string& code : result) {
            if (code.empty()) code = fallback;
        }
        return result;
    }();
    return codes[product == 1 ? 1 : 0];
}

void persistInitialLanguage(Product product) {
    const std::string home = homeFolder();
    // Writing the resolved code on first run pins it, so a later change of the system locale no
    // longer changes the interface.
    if (readLanguage(product, home).empty()) saveLanguage(product, currentLanguage(product), home);
}

}  // namespace qlui
