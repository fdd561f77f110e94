// An object loaded at run time with a thread-local block of its own, as the plug-in has: the C
// library allocates the block with malloc on a thread's first use.
#include <cstddef>

namespace {

struct Block {
    void* words[4];
};

thread_local Block tBlock;

}  // namespace

extern "C" __attribute__((visibility("default"))) std::size_t qlTlsBlockSize() {
    return sizeof(Block);
}

// The calling thread's block, allocated by this first use.
extern "C" __attribute__((visibility("default"))) void** qlTlsBlock() { return tBlock.words; }
