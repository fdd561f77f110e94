/*
 * Reads one zipped SRTM height tile with libarchive and answers height queries on it. readSrtmZip
 * takes the first .hgt entry in the archive and derives the tile's south-west corner from its name
 * and its grid size from its byte count. It then decodes the big-endian 16-bit samples into an
 * SrtmTile. SrtmTile::height interpolates bilinearly between the four samples around a point and
 * refuses points outside the tile or next to voids.
 */
#include "qlexample/srtm_tile.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace qlexample {

namespace {

// SRTM marks samples without a measured height with -32768.
constexpr std::int16_t kVoid = -32768;

// Lets unique_ptr free the archive on every return path of readSrtmZip.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

std::string archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unbekannter Fehler";
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Parses names such as "N53E009": N53E009 gives latSouth 53 and lonWest 9, and S12W077 gives -12
// and -77. Characters after the seventh, such as ".hgt", are not checked.
bool srtmCorner(const std::string& name, int* lonWest, int* latSouth) {
    if (name.size() < 7) return false;
    const char ns = name[0];
    const char ew = name[3];
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return false;
    for (size_t i : {1, 2, 4, 5, 6}) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    const int lat = (name[1] - '0') * 10 + (name[2] - '0');
    const int lon = (name[4] - '0') * 100 + (name[5] - '0') * 10 + (name[6] - '0');
    if (lat > 89 || lon > 179) return false;
    *latSouth = ns == 'N' ? lat : -lat;
    *lonWest = ew == 'E' ? lon : -lon;
    return true;
}

// Rows run from north to south: row 0 lies at latSouth + 1. With size 1201, a point half a degree
// east of lonWest gives gx = 600.
bool SrtmTile::height(double lon, double lat, float* metres) const {
    if (size < 2 || !std::isfinite(lon) || !std::isfinite(lat)) return false;
    const double span = size - 1;
    const double gx = (lon - lonWest) * span;
    const double gy = (latSouth + 1 - lat) * span;
    if (gx < 0.0 || gy < 0.0 || gx > span || gy > span) return false;
    // A point on the east or south edge uses the last cell with fraction 1, so c + 1 and r + 1
    // stay inside the grid.
    const int c = gx >= span ? size - 2 : static_cast<int>(gx);
    const int r = gy >= span ? size - 2 : static_cast<int>(gy);
    const double fx = gx - c;
    const double fy = gy - r;
    const auto at = [&](int row, int col) {
        return samples[static_cast<size_t>(row) * static_cast<size_t>(size) +
                       static_cast<size_t>(col)];
    };
    const std::int16_t h00 = at(r, c), h01 = at(r, c + 1), h10 = at(r + 1, c),
                       h11 = at(r + 1, c + 1);
    // A void at any of the four corners makes the whole query fail rather than mixing -32768 into
    // the average.
    if (h00 == kVoid || h01 == kVoid || h10 == kVoid || h11 == kVoid) return false;
    const double north = h00 * (1.0 - fx) + h01 * fx;
    const double south = h10 * (1.0 - fx) + h11 * fx;
    *metres = static_cast<float>(north * (1.0 - fy) + south * fy);
    return true;
}

// Each failure message begins with the archive's file name. Directory parts of entry names are
// stripped before the .hgt test.
bool readSrtmZip(const std::filesystem::path& path, SrtmTile* out, std::string* error) {
    const std::string file = path.filename().string();
    const auto fail = [&](const std::string& message) {
        if (error) *error = file + ": " + message;
        return false;
    };
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    if (!a) return fail("Archiv nicht lesbar");
    archive_read_support_format_zip(a.get());
    archive_read_support_filter_none(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) {
        return fail("Archiv nicht lesbar: " + archiveError(a.get()));
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char* raw = archive_entry_pathname(entry);
        std::string name = raw ? raw : "";
        if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) {
            name = name.substr(slash + 1);
        }
        if (!endsWith(name, ".hgt")) continue;
        SrtmTile tile;
        if (!srtmCorner(name, &tile.lonWest, &tile.latSouth)) {
            return fail(name + ": Kachelname nicht lesbar");
        }
        const la_int64_t bytes = archive_entry_size(entry);
        // The entry's byte count must be exactly one of the two square grids at two bytes per
        // sample.
        if (bytes == 1201LL * 1201 * 2) {
            tile.size = 1201;
        } else if (bytes == 3601LL * 3601 * 2) {
            tile.size = 3601;
        } else {
            return fail(name + ": Kachel hat nicht 1201 oder 3601 Zeilen");
        }
        std::vector<unsigned char> data(static_cast<size_t>(bytes));
        size_t got = 0;
        while (got < data.size()) {
            const la_ssize_t n = archive_read_data(a.get(), data.data() + got, data.size() - got);
            // archive_read_data may return fewer bytes than asked, so the loop keeps reading; zero
            // or a negative count ends the read as a failure.
            if (n <= 0) return fail(name + ": Kachel unvollstaendig");
            got += static_cast<size_t>(n);
        }
        tile.samples.resize(data.size() / 2);
        for (size_t i = 0; i < tile.samples.size(); ++i) {
            // The high byte comes first, and the cast through uint16 to int16 restores negative
            // heights: bytes 0x80 0x00 give -32768.
            const auto v = static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
            tile.samples[i] = static_cast<std::int16_t>(v);
        }
        *out = std::move(tile);
        return true;
    }
    // EOF means no .hgt entry was found; any other status is a read error.
    if (status != ARCHIVE_EOF) {
        return fail("Archiv beschaedigt: " + archiveError(a.get()));
    }
    return fail("keine .hgt-Kachel im Archiv");
}

}  // namespace qlexample
