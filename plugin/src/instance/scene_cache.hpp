#pragma once

#include <memory>
#include <string>

#include "ql3d/scene3d.hpp"

// The outcome of loading a package and building its scene.
struct SceneLoad {
    std::shared_ptr<const ql3d::Scene3D> scene;  // null on failure; holds its package
    bool packageLoaded = false;                  // on failure: whether only the build failed
    std::string message;                         // the loader's or builder's German message
};

// Loads the package at path (a folder, or a .qld file inside it) and builds its scene, shared
// by every instance of the process that asks for the same package unchanged: a host that
// renders through clones of one node makes each clone load the same package. A scene is kept
// only while some instance holds it, and any change to the package's files (device, inode,
// size or modification time of a file, a file added or removed) builds it anew. Failures are
// not kept: each caller gets its own attempt and message.
SceneLoad sharedScene(const std::string& path);
