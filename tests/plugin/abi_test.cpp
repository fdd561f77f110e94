// What the built object shows to the dynamic loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The standard output of a command line of fixed words (no outside text reaches the shell).
std::string output(const std::string& command) {
    // The deleter closes the pipe on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string text;
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on error.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        text.append(buffer, n);
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The bundle's path comes from the build as a macro.
const std::string kObject = QL_BUNDLE_BINARY;

TEST(BundleAbi, ExportsExactlyTheTwoEntryPoints) {
    std::set<std::string> symbols;
    // Each line of nm's list of defined dynamic symbols is read as address, type and name; a line
    // without a third field is skipped.
    for (const std::string& line : lines(output("nm -D --defined-only '" + kObject + "'"))) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (!name.empty()) symbols.insert(name);
    }
    // The set must match exactly: any other exported symbol fails the test, as does a missing one.
    EXPECT_EQ(symbols, (std::set<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin"}));
}

TEST(BundleAbi, NeedsSystemLibrariesOnly) {
    std::vector<std::string> needed;
    for (const std::string& line : lines(output("readelf -d '" + kObject + "'"))) {
        // Only the dynamic section's NEEDED entries count; the library name is the text between
        // the brackets.
        const std::size_t open = line.find("(NEEDED)");
        if (open == std::string::npos) continue;
        const std::size_t from = line.find('[');
        const std::size_t to = line.find(']');
        if (from != std::string::npos && to != std::string::npos && to > from)
            needed.push_back(line.substr(from + 1, to - from - 1));
    }
    // An empty list means the parse found nothing, which would otherwise pass the loop below
    // trivially.
    ASSERT_FALSE(needed.empty());
    const char* const systemFolders[] = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu",
                                         "/lib64", "/usr/lib/gcc/x86_64-linux-gnu/12"};
    for (const std::string& name : needed) {
        bool found = false;
        for (const char* folder : systemFolders)
            found = found || std::filesystem::exists(std::filesystem::path(folder) / name);
        EXPECT_TRUE(found) << name << " is no library of the system";
#if QL_STATIC_RUNTIME
        // Hosts bring C++ runtimes of their own: the bundle carries its own inside.
        EXPECT_EQ(name.find("libstdc++"), std::string::npos) << name;
        // With the static runtime, no needed library may be the shared C++ runtime or the shared
        // GCC support library.
        EXPECT_EQ(name.find("libgcc_s"), std::string::npos) << name;
#endif
    }
}

TEST(BundleAbi, KeepsItselfMappedAfterDlclose) {
    // The NODELETE flag in the dynamic section keeps the loader from unmapping the bundle when
    // dlclose is called.
    EXPECT_NE(output("readelf -d '" + kObject + "'").find("NODELETE"), std::string::npos);
}

}  // namespace
