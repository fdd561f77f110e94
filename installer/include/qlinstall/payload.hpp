#pragma once

#include "qlinstall/records.hpp"

#include <filesystem>

namespace qlinstall {

// Copies resource()/payload.zip into the private folder `temp` (created here, 0700, unless this
// user's private folder is there already) while hashing it, compares the digest, unpacks the
// copy under temp/"payload" with checked entries and verifies the tree against
// resource()/payload-manifest.json. Returns the payload root. Regular "._*" and ".DS_Store"
// files are neither unpacked nor examined.
std::filesystem::path verifyPayload(const Product& product, const std::filesystem::path& temp);

}  // namespace qlinstall
