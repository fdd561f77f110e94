// qlui::readReceipt, the plug-in's reader, on the input as the route receipt. "%H" in the input
// stands for a home folder that holds a package file, a link to it and a folder named like it,
// so that receipts can name existing things. A usable receipt names a regular file called
// "route.qld" by its first line, unchanged and free of NUL bytes, carries the receipt's own time,
// and, when its path is absolute, survives a round trip through the writer.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_files.hpp"
#include "qlui/receipt.hpp"

namespace fs = std::filesystem;

namespace {

const std::string& home() {
    static const std::string folder = [] {
        // The family folder would move there, out of the scratch folder.
        ::unsetenv("XDG_DATA_HOME");
        const fs::path root = qlfuzz::scratch() / "home";
        fs::create_directories(root / "pkg" / "folder" / "route.qld");
        fs::create_directories(root / "pkg" / "via");
        qlfuzz::writeFile(root / "pkg" / "route.qld", "x");
        qlfuzz::writeFile(root / "pkg" / "origin.qld", "x");
        fs::create_symlink("../route.qld", root / "pkg" / "via" / "route.qld");
        return root.string();
    }();
    return folder;
}

std::string withHome(std::string text) {
    for (std::size_t at = text.find("%H"); at != std::string::npos;
         at = text.find("%H", at + home().size())) {
        text.replace(at, 2, home());
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = withHome(std::string(reinterpret_cast<const char*>(data), size));
    const fs::path file = qlui::receiptPath(home(), qlui::kRouteReceipt);
    fs::create_directories(file.parent_path());
    qlfuzz::writeFile(file, bytes);

    const qlui::Receipt receipt = qlui::readReceipt(home(), qlui::kRouteReceipt, "route.qld");
    if (receipt.path.empty()) {
        if (receipt.modified != -1) qlfuzz::fail("unusable receipt with a time");
        return 0;
    }
    if (receipt.path != bytes.substr(0, bytes.find('\n')))
        qlfuzz::fail("path is not the first line");
    if (receipt.path.size() > qlui::kReceiptPathLimit) qlfuzz::fail("path beyond the limit");
    if (receipt.path.find('\0') != std::string::npos) qlfuzz::fail("path holds a NUL");
    if (fs::path(receipt.path).filename() != "route.qld") qlfuzz::fail("other file name");
    std::error_code error;
    if (!fs::is_regular_file(receipt.path, error)) qlfuzz::fail("names no regular file");
    struct stat own {};
    if (::stat(file.c_str(), &own) != 0 ||
        receipt.modified != static_cast<std::int64_t>(own.st_mtim.tv_sec) * 1000000000 +
                                static_cast<std::int64_t>(own.st_mtim.tv_nsec)) {
        qlfuzz::fail("time is not the receipt's own");
    }
    if (receipt.path.front() == '/') {
        const std::string other = (qlfuzz::scratch() / "other").string();
        if (!qlui::writeReceipt(other, qlui::kRouteReceipt, receipt.path) ||
            qlui::readReceipt(other, qlui::kRouteReceipt, "route.qld").path != receipt.path) {
            qlfuzz::fail("usable path does not survive the writer");
        }
    }
    return 0;
}
