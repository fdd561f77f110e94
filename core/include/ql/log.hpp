#pragma once

#include <string>

// The process log: one plain-text file per user, appended to by every process that loads the
// plug-in. Lines carry a time stamp, a level ("INFO ", "WARN ", "ERROR") and the thread id. The
// log never reports a failure: while the file cannot be opened every call is a no-op, and the
// next call tries again.
namespace ql {

// Sets the file name inside the log folder (initially "quorlam.log"). Ignored when empty, when it
// holds a '/', or while the file is open.
void logSetFileName(const std::string& name);

// Opens the file and writes a banner with the version text and the process id; writes nothing
// when the file is already open, so each opening has exactly one banner.
void logOpen(const std::string& version) noexcept;

// Appends one line: time stamp, level, thread id, then the printf-formatted text. Outside text
// belongs into the arguments, never into the format.
void logWrite(const char* level, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));

// Closes the file; the next logWrite or logOpen opens it again.
void logClose();

// The full path of the log file; computed on first need from the environment, not opened.
std::string logPath();

}  // namespace ql
