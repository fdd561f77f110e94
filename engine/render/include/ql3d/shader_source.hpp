#pragma once

namespace ql3d {

// Every GPU program of the renderer in one GLSL 4.50 source. Each program is a part guarded by
// "#ifdef VERTEX_<name>" or "#ifdef FRAGMENT_<name>" and compiled with that define; the uniform
// blocks at the top have exactly the byte layouts of uniform_blocks.hpp.
extern const char* const kShaderSource;

}  // namespace ql3d
