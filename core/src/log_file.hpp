#pragma once

#include <string>

namespace ql {

// Where the log named fileName lives: $XDG_STATE_HOME/Quorlam when XDG_STATE_HOME is absolute,
// else ~/.local/state/Quorlam with the home from HOME or from the password database, and /tmp
// when there is no home at all.
std::string logPathFor(const std::string& fileName);

// Opens path for appending, creating missing folders (mode 0700) and the file (mode 0600).
// Refuses a symbolic link, anything but a regular file and a file of another user, so that a
// link planted in a shared folder such as /tmp cannot redirect the log. Returns -1 on failure.
int openLogFile(const std::string& path);

}  // namespace ql
