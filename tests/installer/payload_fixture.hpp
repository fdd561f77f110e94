#pragma once

#include "qlinstall/records.hpp"

#include "proc/unique_fd.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qltest {

// A small staged payload shaped like the real one: <stage>/Quorlam3D/Quorlam3D.ofx.bundle with
// the plug-in (0755), the search app (0755), a font, an example package under a name with
// "ä" and a relative link. `variant` goes into the contents, so two stages differ.
void makeBundleStage(const std::filesystem::path& stage, const std::string& variant);

qlinstall::Product fixtureProduct();

// Stages and packs a payload with the project's packer into `resources`.
void packFixture(const std::filesystem::path& work, const std::filesystem::path& resources,
                 const std::string& variant);

// Resources around a hand-made archive: payload.zip with these bytes, a manifest, and
// product.json whose members are the fixture product's with `productChanges` applied
// (payloadSHA256 defaults to the archive's digest).
void writeResources(const std::filesystem::path& resources, const std::string& zip,
                    const nlohmann::json& manifest,
                    const nlohmann::json& productChanges = nlohmann::json::object());

// A manifest listing these files (path -> content) and links (path -> text).
nlohmann::json manifestFor(const std::map<std::string, std::string>& files,
                           const std::map<std::string, std::string>& links = {});

// Every item below a folder: relative path -> type, mode and content or link text.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

// Permission bits of an item, its final link not followed.
unsigned modeOf(const std::filesystem::path& item);

// A folder marked as an installer test home.
void makeTestHome(const std::filesystem::path& folder);

// The items directly in a folder, sorted.
std::vector<std::filesystem::path> itemsIn(const std::filesystem::path& folder);

// The folder opened and locked (flock, exclusive, not waiting) as a live installer run holds
// its private folder; invalid when the folder cannot be opened or another holds the lock.
proc::UniqueFd lockFolder(const std::filesystem::path& folder);

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

}  // namespace qltest
