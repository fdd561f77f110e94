/*
 * Returns increasing ids from one process-wide atomic counter, starting at 1.
 */
#include <atomic>

#include "ql3d/scene3d.hpp"

namespace ql3d {

std::uint64_t nextGeometryId() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace ql3d
