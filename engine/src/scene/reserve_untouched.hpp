#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

// AddressSanitizer poisons the shadow of every byte it hands out, so under it a reservation
// costs an eighth of its size in real memory; there the arrays grow as usual instead.
#if defined(__SANITIZE_ADDRESS__)
#define QL3D_RESERVE_UNTOUCHED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL3D_RESERVE_UNTOUCHED 0
#endif
#endif
#ifndef QL3D_RESERVE_UNTOUCHED
#define QL3D_RESERVE_UNTOUCHED 1
#endif

namespace ql3d {

// Asks the kernel to back the whole 2 MiB-aligned blocks inside [data, data + bytes) with
// transparent huge pages. Only advice: where the kernel declines, nothing changes.
void adviseHugePages(void* data, std::size_t bytes);

// Reserves room for up to count elements without writing to it. Pages that are never touched
// take no memory, so a generous bound costs address space only, and the array then never moves
// while it grows. Where that much address space cannot be had, half as much is tried, down to
// what the vector already holds. The reserved block gets huge pages, which spares most of the
// page faults of the first write.
template <class T>
void reserveUntouched(std::vector<T>& v, std::size_t count) {
    if (!QL3D_RESERVE_UNTOUCHED) return;
    for (std::size_t n = std::min(count, v.max_size()); n > v.capacity(); n /= 2) {
        try {
            v.reserve(n);
            break;
        } catch (const std::bad_alloc&) {
        }
    }
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace ql3d
