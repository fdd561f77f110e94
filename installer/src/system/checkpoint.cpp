/*
 * Holds one process-wide hook that checkpoint calls with each point's name; while it is unset,
 * checkpoint does nothing.
 */
#include "qlinstall/checkpoint.hpp"

namespace qlinstall {

namespace {
CheckpointHook& hook() {
    static CheckpointHook h;
    return h;
}
}  // namespace

void setCheckpointHook(CheckpointHook h) { hook() = std::move(h); }

void checkpoint(std::string_view point) {
    if (hook()) hook()(point);
}

}  // namespace qlinstall
