/*
 * Appends timestamped lines to one process-wide log file, guarded by a single mutex in a
 * function-local LogState. The path is computed on first need, the file name can change only while
 * no descriptor is open, and any write opens the file lazily, so logging works without logOpen and
 * logClose lets the next write reopen it. The two noexcept entry points swallow every failure.
 */
#include "ql/log.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <unistd.h>

#include "log_file.hpp"
#include "ql/log_time_stamp.hpp"

namespace ql {

namespace {

struct LogState {
    std::mutex mutex;
    std::string fileName = "quorlam.log";
    std::string path;  // empty until first needed
    int fd = -1;       // O_APPEND descriptor, -1 while closed
};

LogState& logState() {
    static LogState state;
    return state;
}

// The helpers below expect the caller to hold the mutex.

const std::string& currentPath(LogState& state) {
    // Computed once and cached; logSetFileName clears it so that a new name takes effect.
    if (state.path.empty()) state.path = logPathFor(state.fileName);
    return state.path;
}

bool ensureOpen(LogState& state) {
    if (state.fd < 0) state.fd = openLogFile(currentPath(state));
    return state.fd >= 0;
}

void appendFormatV(std::string& out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

void appendFormatV(std::string& out, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    // vsnprintf consumes the va_list, so the length is measured on a copy and args stays usable
    // for the real write.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return;
    const size_t start = out.size();
    // One extra byte for the terminator vsnprintf writes, cut off again below; a negative length
    // from a format error appends nothing.
    out.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data() + start, static_cast<size_t>(length) + 1, format, args);
    out.resize(start + static_cast<size_t>(length));
}

void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatV(out, format, args);
    va_end(args);
}

std::string now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // tv_nsec / 1000 gives microseconds, which logTimeStamp reduces further to milliseconds.
    return logTimeStamp(ts.tv_sec, ts.tv_nsec / 1000);
}

// One write() per line on an O_APPEND descriptor: lines of other threads and processes land
// before or after it, never inside.
void writeWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero or failed write ends the loop and the rest of the line is dropped; only an
        // interrupted call is retried.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void writeLine(const char* level, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

void writeLine(const char* level, const char* format, va_list args) {
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!ensureOpen(state)) return;
    std::string line;
    // Each line reads: time, [level], [t followed by the thread id], then the message.
    appendFormat(line, "%s [%s] [t%lu] ", now().c_str(), level,
                 static_cast<unsigned long>(::gettid()));
    appendFormatV(line, format, args);
    line.push_back('\n');
    writeWhole(state.fd, line);
}

}  // namespace

void logSetFileName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return;
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Renaming is ignored while the file is open, so the file in use and logPath never disagree.
    if (state.fd >= 0) return;
    state.fileName = name;
    state.path.clear();
}

void logOpen(const std::string& version) noexcept {
    try {
        LogState& state = logState();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The banner is written only by the call that opens the file; if logWrite opened it
        // earlier, no banner appears.
        if (state.fd >= 0) return;
        if (!ensureOpen(state)) return;
        std::string banner = "\n" + std::string(80, '=') + "\n";
        appendFormat(banner, "%s  Quorlam %s geladen  (pid %d)\n", now().c_str(), version.c_str(),
                     static_cast<int>(::getpid()));
        writeWhole(state.fd, banner);
    } catch (...) {
        // The log never reports a failure, not even a failed allocation.
    }
}

void logWrite(const char* level, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    try {
        writeLine(level, format, args);
    } catch (...) {
        // As in logOpen.
    }
    va_end(args);
}

void logClose() {
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.fd < 0) return;
    ::close(state.fd);
    state.fd = -1;
}

std::string logPath() {
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return currentPath(state);
}

}  // namespace ql
