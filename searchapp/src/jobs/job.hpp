#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "proc/command.hpp"
#include "proc/unique_fd.hpp"
#include "qlsearch/import_app.hpp"

namespace qlsearch {

// One importer run, from its start checks to its completion: what the termination handler
// needs, captured at the start so later control changes cannot alter it.
struct QLImportApp::Job {
    bool route = false;
    std::filesystem::path supportFolder;
    std::filesystem::path workFolder;
    std::filesystem::path log;
    std::filesystem::path packageFolder;
    proc::UniqueFd logFile;
    proc::Command command;
    // Place only: the raw reply and the choice, kept with the finished package.
    std::string photonResponse;
    nlohmann::json choice;
};

}  // namespace qlsearch
