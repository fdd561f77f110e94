#pragma once

#include <cstdint>

namespace ql3d {

struct FrameSettings;

// How one frame is blurred: the shutter and how many sub-frames sample it.
struct MotionPlan {
    double shutter = 0.0;       // fraction of a frame, at most 2
    std::int32_t samples = 1;   // sub-frames to render
    double screenSpeed = 0.0;   // head travel per frame / visible ground width; 0 when unknown
};

// Lengthens the shutter, up to five times and never beyond two frames, when the route head moves
// fast across the picture (boost 0..1 says how much), and adds sub-frames so that the longer
// blur stays as dense as the set one, up to maxSamples. speed in metres per second; centre is
// the frame at the middle of the shutter.
MotionPlan motionPlan(double shutter, std::int32_t n, double boost, double speed, double fps,
                      const FrameSettings& centre, std::int32_t maxSamples);

}  // namespace ql3d
