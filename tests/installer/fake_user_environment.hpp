#pragma once

#include "qlinstall/install_error.hpp"
#include "qlinstall/user_environment.hpp"

#include <map>
#include <string>
#include <vector>

namespace qltest {

// The user's service-manager environment as a map, with a log of the calls and a switch that
// makes `set` fail like a refused systemctl step.
class FakeUserEnvironment : public qlinstall::UserEnvironment {
public:
    std::map<std::string, std::string> values;
    std::vector<std::string> calls;
    bool failSet = false;

    std::optional<std::string> get(const std::string& name) override {
        calls.push_back("get " + name);
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void set(const std::string& name, const std::string& value) override {
        calls.push_back("set " + name + "=" + value);
        if (failSet) {
            failSet = false;  // only the first set fails: putting the old value back works
            throw qlinstall::fail(
                "Ein Systemschritt ist fehlgeschlagen (systemctl, Code 1). Die Installation "
                "wird zurückgesetzt.");
        }
        values[name] = value;
    }
    void unset(const std::string& name) override {
        calls.push_back("unset " + name);
        values.erase(name);
    }
};

}  // namespace qltest
