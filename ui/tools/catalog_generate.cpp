// qlui_catalog_gen <catalogue folder> <output.cpp>: checks the text catalogue files and writes
// the C++ source of qlui::catalog. Any problem fails the build with one line per problem.
#include "catalog_check.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Written beside and renamed, so a failed run never leaves a half source that looks current.
bool writeFile(const std::filesystem::path& path, const std::string& content) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: qlui_catalog_gen <Katalogordner> <Ausgabe.cpp>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path output = argv[2];

    qlui::CatalogSources sources;
    std::vector<qlui::CatalogTexts> rows;
    std::string problems;
    if (!qlui::readCatalogSources(folder, sources, &problems) ||
        !qlui::checkCatalog(sources, qlui::catalogRows, rows, &problems)) {
        std::fprintf(stderr, "Textkatalog %s ungültig:\n%s", folder.c_str(), problems.c_str());
        return 1;
    }
    if (!writeFile(output, qlui::catalogSource(rows))) {
        std::fprintf(stderr, "Textkatalog: %s nicht schreibbar\n", output.c_str());
        return 1;
    }
    return 0;
}
