#pragma once

#include <exception>
#include <string>

namespace qlinstall {

// The installer's one error type: its description is exactly the German text for the user.
// Failures of the system travel as std::system_error / std::filesystem::filesystem_error and
// decoder errors as nlohmann::json exceptions; their what() is their description.
struct InstallError : std::exception {
    std::string message;

    explicit InstallError(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

InstallError fail(const std::string& message);

// The text the user sees for whatever error ended the run.
std::string describe(const std::exception_ptr& error);

// Raises the system's error for the current errno, naming the operation and the path.
[[noreturn]] void throwSystemError(const std::string& operation, const std::string& path);
[[noreturn]] void throwSystemError(int code, const std::string& operation, const std::string& path);

}  // namespace qlinstall
