#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qlinstall {

// The installer's resource folder ("Resources/" beside the executable), set once by the entry.
const std::filesystem::path& resource();
void setResource(std::filesystem::path folder);

// Pretty-printed, members sorted by key, "/" not escaped.
std::string jsonData(const nlohmann::json& value);

struct ProcessResult {
    int status = 0;
    std::string output;  // the tool's standard output; standard error is not read into it
};

// Runs the tool with argv only and waits for it. A launch failure is raised as the system's
// error; a non-zero status with `required` raises the German step message.
ProcessResult process(const std::string& tool, const std::vector<std::string>& arguments,
                      bool required = true);

// True when the item's attributes can be read without following a final link.
bool exists(const std::filesystem::path& item);

// Creates the folder and its parents; privateMode sets the folder to 0700.
void makeDir(const std::filesystem::path& folder, bool privateMode);

// Writes the bytes beside the target, gives them the mode and renames them into place.
std::filesystem::path writeTemp(const std::string& data, const std::filesystem::path& at,
                                mode_t mode = 0600);

std::string expand(const std::string& path, const std::filesystem::path& home);

// "yyyyMMdd-HHmmss-SSS-" and six upper-case hex digits of a fresh UUID.
std::string timestamp();

// A random (version 4) UUID in upper-case canonical text form.
std::string randomUuid();

bool writableAncestor(const std::filesystem::path& item);

// Copies a file, link or folder tree to a place that must not exist yet; links are copied as
// links with their text, modes are kept.
void copyItem(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes an item and everything in it; a missing item is no error.
void removeItem(const std::filesystem::path& item);

}  // namespace qlinstall
