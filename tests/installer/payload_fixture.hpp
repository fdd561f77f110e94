#pragma once

#include "qlinstall/records.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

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

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

}  // namespace qltest
