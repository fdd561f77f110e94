#include "qlinstall/program.hpp"

int main(int argc, char** argv) {
    return qlinstall::programMain(argc, argv, qlinstall::resourcesBesideExecutable());
}
