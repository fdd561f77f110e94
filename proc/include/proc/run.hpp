#pragma once

#include <string>

#include "proc/command.hpp"

namespace proc {

// The outputs and the end of a program run to its end.
struct Captured {
    ExitStatus status;
    std::string standardOutput;
    std::string standardError;  // empty when both streams were combined
};

enum class Capture {
    Separate,  // standard output and standard error on pipes of their own
    Combined,  // both on one pipe, interleaved as written, all in standardOutput
};

// Runs the command to its end and collects what it writes (the command's own standardOutput
// and standardError are replaced by the pipes). Returns false with a German message when the
// program cannot be started; a non-zero exit is reported in the status, not as a failure.
// Waits until every holder of the pipes has closed them, grandchildren included.
bool run(Command command, Captured* result, std::string* error = nullptr,
         Capture capture = Capture::Separate);

}  // namespace proc
