/*
 * Builds the installer's error values: fail wraps a message, throwSystemError raises
 * filesystem_error with an operation, a path and an errno code, and describe turns any exception
 * into text.
 */
#include "qlinstall/install_error.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace qlinstall {

InstallError fail(const std::string& message) { return InstallError(message); }

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unbekannter Fehler.";
    }
}

void throwSystemError(int code, const std::string& operation, const std::string& path) {
    throw std::filesystem::filesystem_error(operation, path,
                                            std::error_code(code, std::generic_category()));
}

// errno must still hold the failed call's code, so this has to be called right after that call.
void throwSystemError(const std::string& operation, const std::string& path) {
    throwSystemError(errno, operation, path);
}

}  // namespace qlinstall
