#include "ql3d/qlt_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "ql3d/crc32.hpp"
#include "terrain/qlt_format.hpp"

namespace ql3d {

namespace {

// round((h - offset) / step), halves away from zero, kept within -32767..32767 so that the
// missing code is never written. Clamped before the conversion; a NaN quotient (only possible
// for a grid whose fields were set by hand) is stored as 0.
std::int16_t quantise(float h, float offset, float step) {
    float q = (h - offset) / step;
    if (std::isnan(q)) return 0;
    q = std::clamp(q, -32767.0f, 32767.0f);
    return std::int16_t(std::round(q));
}

}  // namespace

bool writeQlt(const std::string& path, const Terrain& terrain, const std::string& meta,
              std::string* err) {
    using namespace qlt;
    const std::size_t count = terrain.cols >= 2 && terrain.rows >= 2
                                  ? std::size_t(terrain.cols) * std::size_t(terrain.rows)
                                  : 0;
    // A grid whose heights do not match its size is refused like an empty one rather than read
    // past its end.
    if (count == 0 || terrain.heights.size() != count) {
        if (err) *err = "Kein Gelaende zum Schreiben";
        return false;
    }

    const float step = std::max((terrain.maxHeight - terrain.minHeight) / 65000.0f, 0.01f);
    const float offset = (terrain.minHeight + terrain.maxHeight) * 0.5f;

    std::vector<std::uint8_t> bytes(kHeaderSize + meta.size() + 2 * count + kTrailerSize);
    std::uint8_t* p = bytes.data();
    p[0] = 'Q';
    p[1] = 'L';
    p[2] = 'T';
    p[3] = '1';
    putU32(p + 4, kVersion);
    putI32(p + 8, terrain.cols);
    putI32(p + 12, terrain.rows);
    putF64(p + 16, terrain.minLon);
    putF64(p + 24, terrain.minLat);
    putF64(p + 32, terrain.maxLon);
    putF64(p + 40, terrain.maxLat);
    putF32(p + 48, step);
    putF32(p + 52, offset);
    putU32(p + 56, kNoDataWord);
    putU32(p + 60, std::uint32_t(meta.size()));
    std::copy(meta.begin(), meta.end(), p + kHeaderSize);
    std::uint8_t* samples = p + kHeaderSize + meta.size();
    for (std::size_t i = 0; i < count; ++i) {
        putI16(samples + 2 * i, quantise(terrain.heights[i], offset, step));
    }
    const std::size_t body = bytes.size() - kTrailerSize;
    putU32(p + body, crc32(p, body, 0));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p), std::streamsize(bytes.size()));
    out.close();
    if (out.fail() || out.bad()) {
        if (err) *err = "Gelaende nicht schreibbar: " + path;
        return false;
    }
    return true;
}

}  // namespace ql3d
