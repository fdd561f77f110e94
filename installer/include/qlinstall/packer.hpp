#pragma once

#include "qlinstall/records.hpp"

#include <filesystem>

namespace qlinstall {

// Packs a staged tree into the installer's three resources. The folders and files of `stage`
// become the archive's top level; `product.payloadRoot` names the folder among them that holds
// the bundle. Writes payload.zip (reproducible: names in byte order, fixed times, no owners,
// modes 0755/0644 by the owner's execute bit), payload-manifest.json (every file and link
// below the payload root) and product.json (with the archive's digest) into `resources`.
void packPayload(const std::filesystem::path& stage, Product product,
                 const std::filesystem::path& resources);

}  // namespace qlinstall
