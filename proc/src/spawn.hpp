#pragma once

#include <sys/types.h>

#include <string>

#include "proc/command.hpp"
#include "proc/unique_fd.hpp"

namespace proc {

// A freshly spawned, not yet reaped child and its pidfd.
struct Spawned {
    pid_t pid = -1;
    UniqueFd pidfd;
};

// posix_spawn with the file actions and attributes Command promises, then pidfd_open. On
// failure no child is left behind.
bool spawnChild(const Command& command, Spawned* spawned, std::string* error);

// "„program“ konnte nicht gestartet werden: reason"
std::string startFailure(const std::string& program, int errorNumber);

}  // namespace proc
