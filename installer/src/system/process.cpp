#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"
#include "system/utf8.hpp"

#include "proc/run.hpp"

#include <filesystem>
#include <stdexcept>

namespace qlinstall {

ProcessResult process(const std::string& tool, const std::vector<std::string>& arguments,
                      bool required) {
    proc::Command command;
    command.program = tool;
    command.arguments = arguments;
    proc::Captured captured;
    std::string error;
    // Only standard output is the tool's answer: a warning on standard error must never
    // become part of a value that is read from it.
    if (!proc::run(std::move(command), &captured, &error, proc::Capture::Separate)) {
        throw std::runtime_error(error);
    }
    ProcessResult result;
    if (captured.status.exited) {
        result.status = captured.status.code;
    } else if (captured.status.signalled) {
        result.status = 128 + captured.status.signal;  // as the shell reports it
    } else {
        result.status = -1;
    }
    if (validUtf8(captured.standardOutput)) result.output = std::move(captured.standardOutput);
    if (required && result.status != 0) {
        throw fail("Ein Systemschritt ist fehlgeschlagen (" +
                   std::filesystem::path(tool).filename().string() + ", Code " +
                   std::to_string(result.status) + "). Die Installation wird zurückgesetzt.");
    }
    return result;
}

}  // namespace qlinstall
