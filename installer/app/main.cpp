/*
 * Finds the Resources folder beside the executable and passes it with the arguments to
 * programMain. If it cannot be found, prints a German message and exits with 1.
 */
#include "qlinstall/program.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    std::filesystem::path resources;
    try {
        resources = qlinstall::resourcesBesideExecutable();
    } catch (const std::exception& e) {
        std::cerr << "Installation abgebrochen: " << e.what() << "\n";
        return 1;
    }
    return qlinstall::programMain(argc, argv, resources);
}
