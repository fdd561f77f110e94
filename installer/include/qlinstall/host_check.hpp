#pragma once

#include <sys/types.h>
#include <vector>

namespace qlinstall {

// Processes of the current user whose command or executable name, lower-cased, is "resolve"
// or "davinci resolve".
std::vector<pid_t> runningHosts();

}  // namespace qlinstall
