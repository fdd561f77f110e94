#pragma once

#include "ql3d/vec3.hpp"

namespace ql3d {

struct RouteData;
struct Terrain;
struct UserParams;

// Where the orbit camera of a frame looks from, before the orbit and the ground clearance.
struct CameraPose {
    Vec3 target;
    double heading = 0.0;  // compass degrees
    double pitch = 90.0;   // degrees above the horizon
    double distance = 1000.0;
};

// What the camera modes need of a frame besides the parameters.
struct CameraInputs {
    const Terrain* terrain = nullptr;
    const RouteData* route = nullptr;  // null unless the route has a length
    double exaggeration = 1.0;
    double aspect = 1.0;
    double fov = 0.7;           // radians
    double headDistance = 0.0;  // metres along the route
    Vec3 headPosition;          // z exaggerated
};

// The ground the camera and its target stand on: the terrain's lowest height when it is flat.
double groundHeight(const Terrain& terrain, double x, double y);

// The camera of the frame's mode: free orbit, following the route, top-down tilting to the set
// pitch, or the automatic cinema camera.
CameraPose cameraPose(const UserParams& params, const CameraInputs& in);

}  // namespace ql3d
