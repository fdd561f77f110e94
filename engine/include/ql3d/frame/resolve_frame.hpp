#pragma once

#include <cstdint>

#include "ql3d/frame/frame_settings.hpp"

namespace ql3d {

struct RouteData;
struct Scene3D;
struct UserParams;

// Turns the parameter values of one (sub-)frame into what the renderer draws. Pure: keeps
// nothing between calls, so frames may be resolved in any order and on any thread. route may be
// null. Never fails.
FrameSettings resolveFrame(const UserParams& params, const Scene3D& scene, const RouteData* route,
                           std::int32_t width, std::int32_t height);

}  // namespace ql3d
