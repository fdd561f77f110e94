/*
 * Assembles .qld files in memory for tests. Texts are interned into a NUL-terminated string table.
 * Features become fixed-size records whose rings are appended to one shared ring list. bytes()
 * lays out the header, records, ring entries, the delta-encoded geometry block and the string
 * table in that order. Any computed header or ring value can be overridden, and queued edits run
 * on the finished bytes, so the offset helpers describe the layout before those edits.
 */
#include "support/qld_writer.hpp"

#include "support/temp_dir.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace qltest {

namespace {

// Ten 4-byte fields: the magic and nine u32 values written in bytes().
constexpr size_t kHeaderBytes = 40;
// Records and ring entries are copied byte for byte from the ql structs, so their sizes fix the
// layout.
constexpr size_t kRecordBytes = sizeof(ql::CountryRecord);
constexpr size_t kRingBytes = sizeof(ql::RingRecord);

QldRing makeRing(uint32_t kind, std::vector<ql::Point> points, uint32_t group) {
    QldRing ring;
    ring.kind = kind;
    ring.group = group;
    ring.points = std::move(points);
    return ring;
}

int64_t toUnits(double degrees, uint32_t unitsPerDegree) {
    // With 1000000 units per degree, 13.37 becomes 13370000; the 9e18 limit keeps the cast inside
    // the int64 range, and non-finite results are rejected.
    const double units = std::round(degrees * unitsPerDegree);
    if (!std::isfinite(units) || std::fabs(units) > 9.0e18) {
        throw std::invalid_argument("QldWriter: coordinate not representable in file units");
    }
    return static_cast<int64_t>(units);
}

void putU32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
    // Copies the value in the host's byte order.
    std::memcpy(out->data() + at, &value, sizeof value);
}

uint32_t writtenPointCount(const QldRing& ring) {
    // The override feeds both the ring entry and the header's point total.
    return ring.pointCount.value_or(static_cast<uint32_t>(ring.points.size()));
}

}  // namespace

QldRing outerRing(std::vector<ql::Point> points, uint32_t group) {
    return makeRing(kOuterRing, std::move(points), group);
}

QldRing holeRing(std::vector<ql::Point> points, uint32_t group) {
    return makeRing(kHoleRing, std::move(points), group);
}

QldRing openLine(std::vector<ql::Point> points, uint32_t group) {
    return makeRing(kOpenLine, std::move(points), group);
}

std::vector<ql::Point> boxPoints(double minLon, double minLat, double maxLon, double maxLat) {
    return {{minLon, minLat}, {maxLon, minLat}, {maxLon, maxLat}, {minLon, maxLat}};
}

void appendDelta(std::vector<uint8_t>* out, int64_t delta) {
    // Only the low 32 bits of the delta are kept before zigzag.
    const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(delta));
    // Zigzag maps 3 to 6 and -3 to 5, so small magnitudes of either sign give small codes.
    uint32_t zigzag = (bits << 1) ^ (0u - (bits >> 31));
    // Seven bits per byte, low bits first, with the high bit set on all but the last; zigzag 300
    // (delta 150) becomes 0xAC, 0x02.
    while (zigzag >= 0x80u) {
        out->push_back(static_cast<uint8_t>((zigzag & 0x7Fu) | 0x80u));
        zigzag >>= 7;
    }
    out->push_back(static_cast<uint8_t>(zigzag));
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush show in the stream state.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

QldWriter::QldWriter(uint32_t unitsPerDegree) : unitsPerDegree_(unitsPerDegree) {}

uint32_t QldWriter::text(std::string_view text) {
    // Offset 0 is the leading NUL that strings_ starts with; a NUL inside a text is rejected
    // because it would end the entry early.
    if (text.empty()) return 0;
    if (text.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("QldWriter: a text cannot hold a NUL byte");
    }
    if (auto it = interned_.find(text); it != interned_.end()) return it->second;
    // The first text lands at offset 1; after "Tiergarten" (10 bytes plus NUL) the next new text
    // lands at 12.
    const auto offset = static_cast<uint32_t>(strings_.size());
    strings_.insert(strings_.end(), text.begin(), text.end());
    strings_.push_back('\0');
    interned_.emplace(std::string(text), offset);
    return offset;
}

size_t QldWriter::add(const QldFeature& f) {
    ql::CountryRecord r;
    r.name = text(f.name);
    r.code = text(f.code);
    r.reservedText1 = text(f.reservedText1);
    r.reservedText2 = text(f.reservedText2);
    r.reservedText3 = text(f.reservedText3);
    r.attribute = text(f.attribute);
    r.attributes3d = text(f.attributes3d);
    r.featureClass = text(f.featureClass);
    r.displayName = text(f.displayName);
    // firstRing is the number of rings added so far, so each record's rings form one contiguous
    // run.
    r.firstRing = static_cast<uint32_t>(rings_.size());
    r.ringCount = static_cast<uint32_t>(f.rings.size());
    r.rank = f.rank;
    r.reservedValue = f.reservedValue;

    QldBox box;
    if (f.box) {
        box = *f.box;
    } else {
        // The box covers the points of every ring; with no points it stays all zeros.
        bool first = true;
        for (const QldRing& ring : f.rings) {
            for (const ql::Point& p : ring.points) {
                box.minLon = first ? p.lon : std::min(box.minLon, p.lon);
                box.minLat = first ? p.lat : std::min(box.minLat, p.lat);
                box.maxLon = first ? p.lon : std::max(box.maxLon, p.lon);
                box.maxLat = first ? p.lat : std::max(box.maxLat, p.lat);
                first = false;
            }
        }
    }
    // A box from 13.37 to 13.39 gives an anchor longitude of 13.38.
    const ql::Point anchor =
        f.anchor.value_or(ql::Point{(box.minLon + box.maxLon) / 2, (box.minLat + box.maxLat) / 2});
    r.anchorLon = static_cast<float>(anchor.lon);
    r.anchorLat = static_cast<float>(anchor.lat);
    r.minLon = static_cast<float>(box.minLon);
    r.minLat = static_cast<float>(box.minLat);
    r.maxLon = static_cast<float>(box.maxLon);
    r.maxLat = static_cast<float>(box.maxLat);
    r.sortKey = f.sortKey;
    r.minZoom = f.minZoom;
    r.maxZoom = f.maxZoom;

    for (const QldRing& ring : f.rings) rings_.push_back(ring);
    records_.push_back(r);
    return records_.size() - 1;
}

size_t QldWriter::addRecord(const ql::CountryRecord& record) {
    // Ring indexes and string offsets in the record are stored as given, without any check.
    records_.push_back(record);
    return records_.size() - 1;
}

size_t QldWriter::addRing(const QldRing& ring) {
    rings_.push_back(ring);
    return rings_.size() - 1;
}

void QldWriter::appendGeometry(const std::vector<uint8_t>& bytes) {
    extraGeometry_.insert(extraGeometry_.end(), bytes.begin(), bytes.end());
}

void QldWriter::replaceStrings(std::string table) {
    replacedStrings_ = std::move(table);
}

QldWriter& QldWriter::patch(size_t offset, const std::vector<uint8_t>& bytes) {
    edits_.push_back([offset, bytes](std::vector<uint8_t>& file) {
        // Checked when bytes() runs the edit, not here; comparing against size minus offset avoids
        // overflowing offset plus size.
        if (offset > file.size() || bytes.size() > file.size() - offset) {
            throw std::out_of_range("QldWriter::patch beyond the end of the file");
        }
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(offset));
    });
    return *this;
}

QldWriter& QldWriter::patchU32(size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return patch(offset, bytes);
}

QldWriter& QldWriter::truncate(size_t size) {
    edits_.push_back([size](std::vector<uint8_t>& file) {
        // A size at or beyond the current length leaves the file unchanged.
        if (size < file.size()) file.resize(size);
    });
    return *this;
}

QldWriter& QldWriter::append(const std::vector<uint8_t>& bytes) {
    edits_.push_back([bytes](std::vector<uint8_t>& file) {
        file.insert(file.end(), bytes.begin(), bytes.end());
    });
    return *this;
}

size_t QldWriter::recordOffset(size_t index) const {
    return kHeaderBytes + index * kRecordBytes;
}

size_t QldWriter::ringOffset(size_t index) const {
    // Ring entries follow every record, so adding a record later moves every ring offset.
    return recordOffset(records_.size()) + index * kRingBytes;
}

size_t QldWriter::geometryOffset() const {
    return ringOffset(rings_.size());
}

size_t QldWriter::stringsOffset() const {
    // Recomputes the whole geometry block on each call.
    return geometryOffset() + geometry().size();
}

std::vector<uint8_t> QldWriter::geometry(std::vector<uint32_t>* offsets) const {
    std::vector<uint8_t> out;
    for (const QldRing& ring : rings_) {
        // Each offset is relative to the start of the geometry block.
        if (offsets) offsets->push_back(static_cast<uint32_t>(out.size()));
        if (ring.encoded) {
            out.insert(out.end(), ring.encoded->begin(), ring.encoded->end());
            continue;
        }
        // Every ring starts from 0, so its first delta pair is the absolute position in file
        // units.
        int64_t lon = 0;
        int64_t lat = 0;
        for (const ql::Point& p : ring.points) {
            const int64_t x = toUnits(p.lon, unitsPerDegree_);
            const int64_t y = toUnits(p.lat, unitsPerDegree_);
            appendDelta(&out, x - lon);
            appendDelta(&out, y - lat);
            lon = x;
            lat = y;
        }
    }
    // The extra bytes count toward the header's geometry size and come before the string table.
    out.insert(out.end(), extraGeometry_.begin(), extraGeometry_.end());
    return out;
}

std::vector<char> QldWriter::stringTable() const {
    // A replaced table is used as is; offsets already returned by text() are not adjusted to it.
    if (replacedStrings_) return {replacedStrings_->begin(), replacedStrings_->end()};
    return strings_;
}

std::vector<uint8_t> QldWriter::bytes() const {
    std::vector<uint32_t> offsets;
    const std::vector<uint8_t> geometryBlock = geometry(&offsets);
    const std::vector<char> strings = stringTable();
    uint32_t totalPoints = 0;
    for (const QldRing& ring : rings_) totalPoints += writtenPointCount(ring);  // wraps like u32

    // The fixed part is zero-filled, so fields and padding not written below stay zero.
    std::vector<uint8_t> file(kHeaderBytes + records_.size() * kRecordBytes +
                              rings_.size() * kRingBytes);
    const std::string magic = header_.magic.value_or("QLD1");
    // A magic longer than four bytes is cut; a shorter one leaves the rest zero.
    std::memcpy(file.data(), magic.data(), std::min<size_t>(magic.size(), 4));
    putU32(&file, 4, header_.version.value_or(3));
    putU32(&file, 8, header_.reserved1.value_or(0));
    putU32(&file, 12, header_.recordCount.value_or(static_cast<uint32_t>(records_.size())));
    putU32(&file, 16, header_.ringCount.value_or(static_cast<uint32_t>(rings_.size())));
    putU32(&file, 20, header_.pointCount.value_or(totalPoints));
    putU32(&file, 24, header_.geometryBytes.value_or(static_cast<uint32_t>(geometryBlock.size())));
    putU32(&file, 28, header_.stringBytes.value_or(static_cast<uint32_t>(strings.size())));
    putU32(&file, 32, header_.quantisation.value_or(unitsPerDegree_));
    putU32(&file, 36, header_.reserved2.value_or(0));

    if (!records_.empty()) {
        // Records go in with their in-memory bytes, padding included.
        std::memcpy(file.data() + kHeaderBytes, records_.data(), records_.size() * kRecordBytes);
    }
    for (size_t i = 0; i < rings_.size(); ++i) {
        const QldRing& ring = rings_[i];
        ql::RingRecord entry;
        entry.pointCount = writtenPointCount(ring);
        // The computed offset is used unless the ring overrides it.
        entry.offset = ring.offset.value_or(offsets[i]);
        entry.kind = ring.kind;
        entry.group = ring.group;
        std::memcpy(file.data() + ringOffset(i), &entry, sizeof entry);
    }
    file.insert(file.end(), geometryBlock.begin(), geometryBlock.end());
    file.insert(file.end(), strings.begin(), strings.end());

    // Edits see the finished file and run in the order they were queued.
    for (const auto& edit : edits_) edit(file);
    return file;
}

void QldWriter::write(const std::filesystem::path& path) const {
    writeBytes(path, bytes());
}

ql::Dataset QldWriter::load() const {
    TempDir dir("ql-qld");
    const std::filesystem::path path = dir / "data.qld";
    write(path);
    ql::Dataset data;
    std::string error;
    // A failed load throws with the message Dataset::load gave.
    if (!data.load(path.string(), &error)) throw std::runtime_error(error);
    return data;
}

}  // namespace qltest
