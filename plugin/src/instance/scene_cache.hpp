#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ql3d/scene3d.hpp"

// The outcome of loading a package and building its scene.
struct SceneLoad {
    std::shared_ptr<const ql3d::Scene3D> scene;  // null on failure; holds its package
    bool packageLoaded = false;                  // on failure: whether only the build failed
    std::string message;                         // the loader's or builder's German message
};

// Whether an unchanged scene another instance holds may be taken.
enum class SceneReuse {
    shared,    // take it when nothing the loader reads has changed
    fromDisk,  // load and build anew, and keep that scene for the instances that come after
};

// Where a request for a package folder stands.
enum class SceneStep {
    waiting,   // about to wait for the folder's build lock
    building,  // holds that lock and has read nothing yet
};

// Loads the package at path (a folder, or a .qld file inside it) and builds its scene, shared
// by every instance of the process that asks for the same package unchanged: a host that
// renders through clones of one node makes each clone load the same package. A scene is kept
// only while some instance holds it, under the package folder with links resolved, and the
// package is read from that folder: a link on the path pointed elsewhere meanwhile cannot put
// one package's scene under another's folder. Everything the loader reads counts: the package
// folder's files, the 2D layers folder its manifest names (found through links, so a link
// pointed elsewhere is a change), that folder's files and any entry route.qld beside it; a file
// counts by device, inode, size and modification time. A package that changed while it loaded
// is not kept. Failures are not kept either: each caller gets its own attempt and message.
SceneLoad sharedScene(const std::string& path, SceneReuse reuse = SceneReuse::shared);

// Calls observer (none when empty) on the request's thread with the step and the canonical
// package folder of every request that may keep its scene: tests order the requests of several
// threads through it. A request under way keeps the observer it began with.
void observeSceneSteps(std::function<void(SceneStep, const std::string& folder)> observer);
