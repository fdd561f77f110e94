#pragma once

#include "proc/run.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qltest {

inline constexpr const char* kEnvironmentGenerator =
    "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";

// The value of OFX_PLUGIN_PATH in systemd's environment generator output, whose values are
// quoted the way a shell reads them.
inline std::optional<std::string> generatedValue(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    const std::string start = "OFX_PLUGIN_PATH=";
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) != 0) continue;
        const std::string v = line.substr(start.size());
        if (v.empty() || v.front() != '"') return v;
        std::string value;
        for (size_t i = 1; i < v.size() && v[i] != '"'; ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            value += v[i];
        }
        return value;
    }
    return std::nullopt;
}

// Writes `text` as the environment.d file of the home folder `home` and runs systemd's
// generator over that home. False with the reason when the file or the run failed.
inline bool runGenerator(const std::filesystem::path& home, const std::string& text,
                         proc::Captured* captured, std::string* error) {
    const std::filesystem::path folder = home / ".config" / "environment.d";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "de.quorlam.quorlam3d.ofxpath.conf",
                          std::ios::binary | std::ios::trunc);
        if (!(out << text).flush()) {
            *error = "cannot write the environment file";
            return false;
        }
    }
    proc::Command command;
    command.program = kEnvironmentGenerator;
    command.environment = std::vector<std::string>{"HOME=" + home.string()};
    return proc::run(command, captured, error);
}

}  // namespace qltest
