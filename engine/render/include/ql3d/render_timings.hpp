#pragma once

#include <cstdint>

namespace ql3d {

// Times and counts of one render, filled by the renderer and logged by the shell.
struct RenderTimings {
    double gpuMs = 0.0;       // GPU time of the render's command buffer
    double totalMs = 0.0;     // wall time from taking the lock to the end
    double uploadMs = 0.0;    // making geometry buffers (0 when all were cached)
    double readbackMs = 0.0;  // copying the output into the caller's buffer
    std::int32_t subframes = 0;
    std::int32_t samples = 0;
    std::int32_t shadowSize = 0;
    std::int32_t labels = 0;
    std::uint64_t triangles = 0;  // scene triangles of the centre sub-frame's main pass
};

}  // namespace ql3d
