// qlui::readLanguage on a preference file holding the input. What it returns is empty or a
// language code of the catalogue.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_files.hpp"
#include "qlui/catalog.hpp"
#include "qlui/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string home = (qlfuzz::scratch() / "home").string();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (qlui::Product product : {1, 2}) {
        const std::filesystem::path file = qlui::preferencePath(product, home);
        std::filesystem::create_directories(file.parent_path());
        qlfuzz::writeFile(file, bytes);
        const std::string code = qlui::readLanguage(product, home);
        if (!code.empty() &&
            std::find(std::begin(qlui::languageCodes), std::end(qlui::languageCodes), code) ==
                std::end(qlui::languageCodes)) {
            qlfuzz::fail("read a code that is not a language code");
        }
    }
    return 0;
}
