// make_example_package <data folder> <package folder>: writes the example place package.

#include "qlexample/example_package.hpp"

#include <cstdio>
#include <exception>
#include <string>

// Runs makeExamplePackage with the data folder and package folder given on the command line and
// prints the report counts on success. The exit code is 2 for a wrong argument count, 1 when the
// package was not made (whether reported through the error text or thrown as an exception) and 0
// on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: %s <Datenordner> <Paketordner>\n", argv[0]);
        return 2;
    }
    try {
        qlexample::PackageReport report;
        std::string error;
        if (!qlexample::makeExamplePackage(argv[1], argv[2], &report, &error)) {
            std::fprintf(stderr, "Beispielpaket nicht erzeugt: %s\n", error.c_str());
            return 1;
        }
        std::printf(
            "Beispielpaket %s: %zu Strassen, %zu Gewaesser, %zu Gruenflaechen, %zu Gebaeude "
            "(%zu gemessen), %zu Orte, Gelaende %dx%d (%zu Luecken)\n",
            argv[2], report.roads, report.water, report.parks, report.buildings,
            report.measuredHeights, report.places, report.terrainCols, report.terrainRows,
            report.terrainMissing);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Beispielpaket nicht erzeugt: %s\n", e.what());
        return 1;
    }
}
