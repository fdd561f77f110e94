/*
 * Advises the kernel to back the whole 2 MiB-aligned blocks inside a buffer with transparent huge
 * pages. It skips buffers below two huge pages and does nothing without MADV_HUGEPAGE.
 */
#include "reserve_untouched.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace ql3d {

void adviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (data == nullptr || bytes < 2 * kHugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last <= first) return;
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace ql3d
