#pragma once

#include <functional>
#include <string_view>

namespace qlinstall {

// Named points the installer passes before each file change and each step. Test builds hang a
// hook on them to fail a change with ENOSPC, swap a file or kill the process there; release
// programs never set one.
using CheckpointHook = std::function<void(std::string_view point)>;

void setCheckpointHook(CheckpointHook hook);
void checkpoint(std::string_view point);

}  // namespace qlinstall
