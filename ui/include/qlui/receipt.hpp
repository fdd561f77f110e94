#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qlui {

// The receipts the search apps leave for the plug-ins: one line, the absolute path of the
// package file, and a line feed. Relative names below the family folder:
inline constexpr const char* kRouteReceipt = "Quorlam 3D/last-route.txt";  // route.qld
inline constexpr const char* kPlaceReceipt = "Quorlam 3D/last-import.txt";  // origin.qld
inline constexpr const char* kFamilyRouteReceipt = "last-route.txt";        // sibling product
inline constexpr const char* kFamilyPlaceReceipt = "last-import.txt";

// The longest path a receipt line may hold.
inline constexpr std::size_t kReceiptPathLimit = 4096;

// <family folder of home>/<relative name>; empty when home is empty.
std::filesystem::path receiptPath(const std::string& home, const std::string& relativeName);

struct Receipt {
    std::string path;       // the package file named; empty when the receipt is unusable
    int64_t modified = -1;  // the receipt file's own change time in ns since the epoch, or -1
};

// Reads a receipt: its first line (at most the limit; used untrimmed, without NUL bytes) must
// end in the expected file name and name a regular file. Never throws; a missing or broken
// receipt is unusable.
Receipt readReceipt(const std::string& home, const std::string& relativeName,
                    const std::string& expectedFileName);
// The same with the home folder from HOME.
Receipt readReceipt(const std::string& relativeName, const std::string& expectedFileName);

// Replaces the receipt atomically with the path and a line feed, creating its folder. A path
// that could not be read back (empty, relative, holding a line feed or a NUL, or longer than
// the limit) is not written. True only when the receipt was replaced.
bool writeReceipt(const std::string& home, const std::string& relativeName,
                  const std::string& packageFile);

}  // namespace qlui
