#pragma once

#include <optional>
#include <string>

namespace qlinstall {

// The environment of the user's service manager, which programs started from the session
// inherit. Tests replace it; test mode never uses it.
class UserEnvironment {
public:
    virtual ~UserEnvironment() = default;
    virtual std::optional<std::string> get(const std::string& name) = 0;
    virtual void set(const std::string& name, const std::string& value) = 0;
    virtual void unset(const std::string& name) = 0;
};

// Through `systemctl --user show-environment / set-environment / unset-environment`.
class SystemdUserEnvironment : public UserEnvironment {
public:
    explicit SystemdUserEnvironment(std::string systemctl = "/usr/bin/systemctl")
        : systemctl_(std::move(systemctl)) {}
    std::optional<std::string> get(const std::string& name) override;
    void set(const std::string& name, const std::string& value) override;
    void unset(const std::string& name) override;

private:
    std::string systemctl_;
};

// The value of one variable in the output of show-environment, whose values may be written
// in the shell's $'…' quoting; absent when the variable is not listed.
std::optional<std::string> findInShowEnvironment(const std::string& output,
                                                 const std::string& name);

}  // namespace qlinstall
