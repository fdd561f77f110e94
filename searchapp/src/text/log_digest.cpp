/*
 * Turns the end of a log file into a short one-line reason. Each file reader takes the file's tail
 * through readTail, drops a partial leading character or line, and hands the bytes to placeDigest
 * or routeDigest. Those take what follows the last marker, mask web addresses and keep a bounded
 * part measured in UTF-16 units. The place path gives nothing for invalid UTF-8, while the route
 * path reads such bytes as Latin-1.
 */
#include "qlsearch/log_digest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <vector>

#include "icu_text.hpp"
#include "proc/unique_fd.hpp"
#include "qlsearch/text.hpp"

namespace qlsearch {
namespace {

constexpr size_t kPlaceReadLimit = 1u << 20;
constexpr size_t kRouteReadLimit = 16384;
// Kept lengths in UTF-16 units: the place digest keeps its last 650, the route digest its first
// 500 or up to the end of the cluster there.
constexpr int32_t kPlaceKeep = 650;
constexpr int32_t kRouteKeep = 500;
constexpr std::string_view kMarker = "FEHLER:";

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The last `limit` bytes of a file and its whole size; false when it cannot be read.
bool readTail(const std::filesystem::path& path, size_t limit, std::string* tail, size_t* size) {
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open from
    // waiting on a FIFO; S_ISREG then turns away anything but a regular file.
    proc::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<size_t>(info.st_size);
    const size_t want = *size < limit ? *size : limit;
    tail->assign(want, '\0');
    size_t got = 0;
    while (got < want) {
        // Reads from the tail's offset: a 3,000,000-byte file with a 1,048,576 limit is read from
        // 1,951,424. A short read continues, and an early end of file leaves a shorter tail.
        const ssize_t n = ::pread(fd.get(), tail->data() + got, want - got,
                                  static_cast<off_t>(*size - want + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    tail->resize(got);
    return true;
}

// Length of the non-white-space run at pos (as ICU's \s sees white space).
size_t addressRun(const icu::UnicodeString& text, int32_t pos) {
    int32_t end = pos;
    while (end < text.length()) {
        const UChar32 c = text.char32At(end);
        if (u_isUWhiteSpace(c)) break;
        end += U16_LENGTH(c);
    }
    return static_cast<size_t>(end - pos);
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte becomes the code point of the same value: bytes below 0x80 stay, the others
        // become two bytes, e.g. 0xE9 gives 0xC3 0xA9.
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::string maskServiceAddresses(std::string_view text, bool ignoreCase) {
    const icu::UnicodeString units = toUnicode(text);
    icu::UnicodeString out;
    int32_t pos = 0;
    while (pos < units.length()) {
        bool matched = false;
        int32_t schemeLength = 0;
        const auto at = [&](int32_t i, char16_t lower) {
            if (i >= units.length()) return false;
            char16_t c = units.charAt(i);
            if (ignoreCase && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            return c == lower;
        };
        if (at(pos, u'h') && at(pos + 1, u't') && at(pos + 2, u't') && at(pos + 3, u'p')) {
            schemeLength = at(pos + 4, u's') ? 5 : 4;
            // Past the end, charAt yields U+FFFF, so a scheme at the very end of the text fails
            // these tests.
            if (units.charAt(pos + schemeLength) == u':' &&
                units.charAt(pos + schemeLength + 1) == u'/' &&
                units.charAt(pos + schemeLength + 2) == u'/') {
                const size_t run = addressRun(units, pos + schemeLength + 3);
                if (run > 0) {
                    out.append(u"[Datendienst]");
                    pos += schemeLength + 3 + static_cast<int32_t>(run);
                    matched = true;
                }
            }
        }
        if (!matched) out.append(units.charAt(pos++));
    }
    return toUtf8(out);
}

std::string placeDigest(std::string_view log) {
    if (!isValidUtf8(log)) return {};
    const size_t marker = log.rfind(kMarker);
    std::string_view reason = marker == std::string_view::npos ? log : log.substr(marker + kMarker.size());
    // Masked before the cut, so an address cut at its front cannot show.
    icu::UnicodeString text = toUnicode(maskServiceAddresses(trimmed(reason), true));
    // Keeps the last 650 units: 1000 units drop the first 350. A cut on a trail surrogate moves
    // one further so no pair is split, leaving 649.
    if (text.length() > kPlaceKeep) {
        int32_t start = text.length() - kPlaceKeep;
        if (U16_IS_TRAIL(text.charAt(start))) ++start;
        text.remove(0, start);
    }
    return toUtf8(text);
}

std::string placeLogDigest(const std::filesystem::path& log) {
    std::string tail;
    size_t size = 0;
    if (!readTail(log, kPlaceReadLimit, &tail, &size)) return {};
    size_t skip = 0;
    // Only when the file was longer than the tail can its first bytes be the rest of a cut
    // character; up to three continuation bytes are dropped.
    if (size > tail.size())
        while (skip < tail.size() && skip < 3 && isContinuation(tail[skip])) ++skip;
    return placeDigest(std::string_view(tail).substr(skip));
}

std::string routeDigest(std::string_view tail, bool startsMidLine) {
    if (startsMidLine && !tail.empty()) {
        const size_t feed = tail.find('\n');
        if (feed != std::string_view::npos) {
            tail.remove_prefix(feed + 1);
        } else {
            // No whole line: at least start on a whole character.
            size_t skip = 0;
            while (skip < tail.size() && skip < 3 && isContinuation(tail[skip])) ++skip;
            tail.remove_prefix(skip);
        }
    }
    // Bytes that are not valid UTF-8 are read as Latin-1, so the route digest always has text to
    // work on.
    const std::string text = isValidUtf8(tail) ? std::string(tail) : latin1ToUtf8(tail);
    std::string reason;
    const size_t marker = text.rfind(kMarker);
    // With a marker, the reason is the rest of that line after the last marker; without one, it is
    // the last line that is not blank after trimming.
    if (marker != std::string::npos) {
        const size_t from = marker + kMarker.size();
        size_t to = from;
        while (to < text.size() && !isLineBreak(text[to])) ++to;
        reason = text.substr(from, to - from);
    } else {
        size_t end = text.size();
        while (end > 0) {
            size_t begin = end;
            while (begin > 0 && !isLineBreak(text[begin - 1])) --begin;
            std::string line = trimmed(std::string_view(text).substr(begin, end - begin));
            if (!line.empty()) {
                reason = std::move(line);
                break;
            }
            // Steps back over one break character; with "\r\n" the empty piece between the two is
            // trimmed to nothing and skipped.
            end = begin > 0 ? begin - 1 : 0;
        }
    }
    icu::UnicodeString units = toUnicode(maskServiceAddresses(trimmed(reason), false));
    // Cut at the end of the cluster holding unit 500, so the result may run a few units past 500.
    if (units.length() > kRouteKeep)
        units.truncate(clusterBoundary(units, kRouteKeep, ClusterSide::End));
    return toUtf8(units);
}

std::string routeLogDigest(const std::filesystem::path& log) {
    std::string tail;
    size_t size = 0;
    if (!readTail(log, kRouteReadLimit, &tail, &size)) return {};
    return routeDigest(tail, size > kRouteReadLimit);
}

}  // namespace qlsearch
