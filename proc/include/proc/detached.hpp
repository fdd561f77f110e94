#pragma once

#include <sys/types.h>

#include <string>

#include "proc/command.hpp"

namespace proc {

// Starts a program that runs on by itself (an app opened for the user): nobody waits for it,
// and its waiter thread reaps it whenever it ends, so it never stays a zombie. False with a
// German message when it cannot be started, a failed exec included; *pid (may be null) gets
// the child's pid.
bool startDetached(const Command& command, pid_t* pid = nullptr, std::string* error = nullptr);

}  // namespace proc
