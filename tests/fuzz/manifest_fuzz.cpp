// The manifest reader (the file "quorlam3d.json" and its key scan), the route kind beside a
// route file, and the "ql3d1;" attribute reader on the input as a NUL-terminated text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.hpp"
#include "ql3d/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = qlfuzz::scratch();
    qlfuzz::writeFile(folder / "quorlam3d.json", bytes);
    const std::string text = ql3d::readManifest(folder.string(), 1u << 20);
    if (text != bytes) qlfuzz::fail("manifest read back differs");
    const int kind = ql3d::routeKindOfPackage((folder / "route.qld").string());
    if (kind < -1 || kind > 2) qlfuzz::fail("route kind out of range");

    for (const char* key : {"version", "kind", "base2d", "product", "name"}) {
        std::string value;
        ql3d::manifestString(text, key, &value);
        double number = 0.0;
        ql3d::manifestNumber(text, key, &number);
    }
    const std::string attributes(bytes);  // ends with a NUL the reader stops at
    for (const char* key : {"bridge", "tunnel", "layer", "min", "src", "part", "height"}) {
        std::string value;
        ql3d::ql3dAttribute(attributes.c_str(), key, &value);
        const double number = ql3d::ql3dNumber(attributes.c_str(), key, 1.5);
        if (!std::isfinite(number)) qlfuzz::fail("attribute number not finite");
    }
    return 0;
}
