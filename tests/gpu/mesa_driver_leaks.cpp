// Mesa's software driver leaves a few small blocks behind when its display is terminated, and
// unloads itself, so LeakSanitizer cannot name the library they came from. The tests keep the
// driver's libraries loaded and tell LeakSanitizer to pass over blocks they allocated.
#include <dlfcn.h>

#include <initializer_list>

namespace {

[[maybe_unused]] const bool kDriverPinned = [] {
    for (const char* name : {"libEGL_mesa.so.0", "libgallium_dri.so", "swrast_dri.so",
                             "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    return true;
}();

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n";
}
