/* Loads the plug-in object with every symbol bound at once, in a program that links no library
 * of the project, and asks it for its plug-in: it fails when the object needs anything that
 * only the project's build would provide. */
#include <dlfcn.h>
#include <stdio.h>

#include "ofx/core.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ofx_load_check <plug-in object>\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    int (*count)(void) = (int (*)(void))dlsym(library, "OfxGetNumberOfPlugins");
    OfxPlugin* (*get)(int) = (OfxPlugin * (*)(int)) dlsym(library, "OfxGetPlugin");
    if (count == NULL || get == NULL || count() != 1 || get(0) == NULL) {
        fprintf(stderr, "entry points missing or no plug-in\n");
        return 1;
    }
    printf("%s %u.%u\n", get(0)->pluginIdentifier, get(0)->pluginVersionMajor,
           get(0)->pluginVersionMinor);
    return 0;
}
