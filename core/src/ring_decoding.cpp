#include "ql/dataset.hpp"

#include "qld_varint.hpp"

#include <algorithm>

namespace ql {

void Dataset::decodeRing(const RingRecord& ring, std::vector<Point>* out) const {
    out->clear();
    if (ring.pointCount == 0) return;
    const size_t size = geometry.size();
    if (ring.offset >= size) return;

    // A file that passed only the lenient load may claim any point count; a point takes at
    // least two bytes, so the remaining block bounds what can come out.
    out->reserve(std::min<size_t>(ring.pointCount, (size - ring.offset) / 2));

    const double scale = 1.0 / quantisation;
    // 32-bit accumulators that wrap instead of overflowing: valid files never wrap, so the
    // result is that of signed 32-bit sums, without undefined behaviour on crafted ones.
    uint32_t lon = 0;
    uint32_t lat = 0;
    size_t pos = ring.offset;
    const uint8_t* data = geometry.data();
    const auto usable = [](const qld::Varint& v) {
        return v.end == qld::VarintEnd::complete || v.end == qld::VarintEnd::wideFifthByte;
    };
    while (out->size() < ring.pointCount) {
        const qld::Varint x = qld::readVarint(data, size, pos);
        if (!usable(x)) return;
        const qld::Varint y = qld::readVarint(data, size, x.next);
        if (!usable(y)) return;
        pos = y.next;
        lon += qld::zigzagBits(x.value);
        lat += qld::zigzagBits(y.value);
        out->push_back({static_cast<int32_t>(lon) * scale, static_cast<int32_t>(lat) * scale});
    }
}

}  // namespace ql
