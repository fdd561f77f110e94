// The installer as a test build: resources from QL_INSTALLER_RESOURCES, and a SIGKILL at the
// step named by QL_INSTALLER_KILL_AT ("<point>" or "<point>#<n>" for its n-th passing).
#include "qlinstall/checkpoint.hpp"
#include "qlinstall/program.hpp"

#include <csignal>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* resources = std::getenv("QL_INSTALLER_RESOURCES");
    if (const char* at = std::getenv("QL_INSTALLER_KILL_AT")) {
        std::string point = at;
        int n = 1;
        if (const size_t hash = point.find('#'); hash != std::string::npos) {
            n = std::atoi(point.c_str() + hash + 1);
            point.resize(hash);
        }
        qlinstall::setCheckpointHook([point, n, seen = 0](std::string_view passed) mutable {
            if (passed == point && ++seen == n) std::raise(SIGKILL);
        });
    }
    return qlinstall::programMain(argc, argv,
                                  resources ? resources : qlinstall::resourcesBesideExecutable());
}
