#pragma once

#include "qlinstall/records.hpp"

#include <filesystem>

namespace qlinstall {

// Copies resource()/payload.zip into the private folder `temp` (created here, 0700) while
// hashing it, compares the digest, unpacks the copy under temp/"payload" with checked entries
// and verifies the tree against resource()/payload-manifest.json. Returns the payload root.
// Regular "._*" and ".DS_Store" files are not examined and are deleted before anything is
// copied from the tree.
std::filesystem::path verifyPayload(const Product& product, const std::filesystem::path& temp);

}  // namespace qlinstall
