#pragma once

#include "ql/dataset.hpp"
#include "ql/point.hpp"
#include "ql/qld_records.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes .qld map-data files for tests. A valid file needs no more than texts, records and
// rings; every field can also be set by hand, and the finished bytes can be edited, so that a
// damaged file is one line:
//
//   qltest::QldWriter w;
//   qltest::QldFeature city("Berlin", {qltest::outerRing(qltest::boxPoints(...))});
//   city.rank = 5;
//   w.add(city);
//   w.header().version = 2;          // any header field
//   w.patchU32(w.ringOffset(0) + 8, 7);  // any bytes, after the layout is computed
//   w.write(dir / "places.qld");     // or w.bytes(), or w.load() for a ql::Dataset

namespace qltest {

inline constexpr uint32_t kOuterRing = 0;
inline constexpr uint32_t kHoleRing = 1;
inline constexpr uint32_t kOpenLine = 2;

// One ring entry and its points. Points are rounded to whole file units and written as
// zigzag LEB128 deltas starting from 0 for each ring.
struct QldRing {
    uint32_t kind = kOuterRing;
    uint32_t group = 0;
    std::vector<ql::Point> points;
    // Written in place of the computed values when set.
    std::optional<uint32_t> pointCount;
    std::optional<uint32_t> offset;
    std::optional<std::vector<uint8_t>> encoded;  // the ring's geometry bytes as given
};

QldRing outerRing(std::vector<ql::Point> points, uint32_t group = 0);
QldRing holeRing(std::vector<ql::Point> points, uint32_t group = 0);
QldRing openLine(std::vector<ql::Point> points, uint32_t group = 0);

// The four corners of a box, counter-clockwise from the south-west corner, not repeated.
std::vector<ql::Point> boxPoints(double minLon, double minLat, double maxLon, double maxLat);

struct QldBox {
    double minLon = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double maxLat = 0.0;
};

// A record with its texts and rings in one value.
struct QldFeature {
    QldFeature() = default;
    QldFeature(std::string name, std::vector<QldRing> rings)
        : name(std::move(name)), rings(std::move(rings)) {}

    std::string name;
    std::string code;
    std::string displayName;
    std::string attribute;
    std::string attributes3d;
    std::string featureClass;
    std::string reservedText1;
    std::string reservedText2;
    std::string reservedText3;
    double rank = 0.0;
    double reservedValue = 0.0;
    std::optional<QldBox> box;        // default: the bounds of the ring points (0 without any)
    std::optional<ql::Point> anchor;  // default: the centre of the box
    float sortKey = 0.0f;
    float minZoom = 0.0f;
    float maxZoom = 0.0f;
    std::vector<QldRing> rings;
};

// Header values written in place of the computed ones.
struct QldHeaderOverrides {
    std::optional<std::string> magic;  // first four bytes, padded with NUL
    std::optional<uint32_t> version;
    std::optional<uint32_t> reserved1;
    std::optional<uint32_t> recordCount;
    std::optional<uint32_t> ringCount;
    std::optional<uint32_t> pointCount;
    std::optional<uint32_t> geometryBytes;
    std::optional<uint32_t> stringBytes;
    std::optional<uint32_t> quantisation;
    std::optional<uint32_t> reserved2;
};

class QldWriter {
  public:
    // Points are converted with this many units per degree, which the header also states.
    explicit QldWriter(uint32_t unitsPerDegree = 1000000);

    // Offset of the text in the string table, which starts with the empty text at offset 0;
    // the same text is stored once.
    uint32_t text(std::string_view text);

    // Adds the record and its rings (appended after the rings added so far); returns the
    // record's index.
    size_t add(const QldFeature& feature);
    // Adds a record as given, its ring references included; returns its index.
    size_t addRecord(const ql::CountryRecord& record);
    // Adds a ring entry after the others, claimed by no record unless one says so.
    size_t addRing(const QldRing& ring);

    ql::CountryRecord& record(size_t index) { return records_.at(index); }
    QldRing& ring(size_t index) { return rings_.at(index); }
    size_t recordCount() const { return records_.size(); }
    size_t ringCount() const { return rings_.size(); }

    // Bytes written after the last ring's points, inside the geometry block.
    void appendGeometry(const std::vector<uint8_t>& bytes);
    // The string table as given instead of the interned texts.
    void replaceStrings(std::string table);
    QldHeaderOverrides& header() { return header_; }

    // Edits of the finished bytes, applied in the order given.
    QldWriter& patch(size_t offset, const std::vector<uint8_t>& bytes);
    QldWriter& patchU32(size_t offset, uint32_t value);
    QldWriter& truncate(size_t size);
    QldWriter& append(const std::vector<uint8_t>& bytes);

    // Where things lie in the file before the edits.
    size_t recordOffset(size_t index) const;
    size_t ringOffset(size_t index) const;
    size_t geometryOffset() const;
    size_t stringsOffset() const;
    size_t geometryBytes() const { return geometry().size(); }
    size_t stringBytes() const { return stringTable().size(); }

    std::vector<uint8_t> bytes() const;
    // Throws std::runtime_error when the file cannot be written.
    void write(const std::filesystem::path& path) const;
    // The file as ql::Dataset::load reads it; throws std::runtime_error with the load's message.
    ql::Dataset load() const;

  private:
    std::vector<uint8_t> geometry(std::vector<uint32_t>* offsets = nullptr) const;
    std::vector<char> stringTable() const;

    uint32_t unitsPerDegree_;
    std::vector<char> strings_{'\0'};
    std::map<std::string, uint32_t, std::less<>> interned_;
    std::optional<std::string> replacedStrings_;
    std::vector<ql::CountryRecord> records_;
    std::vector<QldRing> rings_;
    std::vector<uint8_t> extraGeometry_;
    QldHeaderOverrides header_;
    std::vector<std::function<void(std::vector<uint8_t>&)>> edits_;
};

// Appends one geometry value: the delta as a 32-bit two's-complement number (wrapped),
// zigzag-encoded, as an unsigned LEB128 varint.
void appendDelta(std::vector<uint8_t>* out, int64_t delta);

// Writes bytes to a file; throws std::runtime_error on failure.
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace qltest
