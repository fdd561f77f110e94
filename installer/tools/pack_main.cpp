// qlinstall_pack <stage> <payload root> <resources> <version> [<message>]: packs a staged
// payload into the installer's resources.
#include "qlinstall/install_error.hpp"
#include "qlinstall/packer.hpp"

#include <exception>
#include <iostream>

// Exit status is 2 for a wrong argument count, 1 when packing throws and 0 on success.
int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: qlinstall_pack <stage> <payload root> <resources> <version> "
                     "[<message>]\n";
        return 2;
    }
    qlinstall::Product product;
    // Identifier and display name are fixed; only the version, payload root and message come from
    // the command line.
    product.id = "quorlam3d";
    product.name = "Quorlam 3D";
    product.version = argv[4];
    product.payloadRoot = argv[2];
    // Without a fifth argument the built-in German description is used.
    product.message = argc == 6 ? argv[5]
                                : "Installiert das OpenFX-Plugin Quorlam 3D mit Suchfenster, "
                                  "Schriften und Beispielkarte für diesen Benutzer.";
    try {
        qlinstall::packPayload(argv[1], product, argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "qlinstall_pack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
