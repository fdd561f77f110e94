// ql3d::Package3D::load on a package folder written from the input (framing in
// fuzz_files.hpp). A package that loads builds a scene or refuses it with a message.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_files.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/scene3d.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = qlfuzz::scratch() / "package";
    qlfuzz::unframeFolder(data, size, folder);
    auto package = std::make_shared<ql3d::Package3D>();
    std::string error;
    if (!package->load(folder.string(), &error)) {
        if (error.empty()) qlfuzz::fail("load failed without a message");
        return 0;
    }
    if (!package->loaded) qlfuzz::fail("load succeeded without a loaded package");
    auto scene = ql3d::Scene3D::build(package, &error);
    if (!scene && error.empty()) qlfuzz::fail("scene refused without a message");
    return 0;
}
