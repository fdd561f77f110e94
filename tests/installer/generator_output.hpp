#pragma once

#include <optional>
#include <sstream>
#include <string>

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

}  // namespace qltest
