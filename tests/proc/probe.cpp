// A child for the process tests: tells what it received and behaves as asked.
//   args                 argv[1..] on stdout, each ended by a NUL byte
//   report               cwd, open descriptors, stdin, signal mask and dispositions, one per line
//   exit <n>             exits with n
//   streams <n>          writes n bytes of 'o' to stdout and n of 'e' to stderr, alternating
//   ignore-term          ignores SIGTERM, says "ready" on stdout and waits forever
//   sleep <ms>           sleeps, then exits with 0
//   session              "pid=<its pid> sid=<its session id>" on stdout
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/child_report.hpp"

namespace {

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put <= 0) std::exit(3);
        data += put;
        size -= static_cast<size_t>(put);
    }
}

void say(const std::string& line) { writeAll(1, line.data(), line.size()); }

int report() {
    char cwd[4096];
    say(std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n");
    say("fds=" + qltest::openDescriptors() + "\n");
    struct stat in {};
    struct stat null {};
    const bool isNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 &&
                        S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
    say(std::string("stdin=") + (isNull ? "null" : "other") + "\n");
    std::string ignored;
    for (int sig = 1; sig < 32; ++sig) {
        struct sigaction action {};
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            ignored += " " + std::to_string(sig);
    }
    say("blocked=" + qltest::blockedSignals() + "\n");
    say("ignored=" + ignored + "\n");
    return 0;
}

int streams(size_t size) {
    std::string out(4096, 'o');
    std::string err(4096, 'e');
    for (size_t done = 0; done < size; done += 4096) {
        const size_t part = size - done < 4096 ? size - done : 4096;
        writeAll(1, out.data(), part);
        writeAll(2, err.data(), part);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) writeAll(1, argv[i], std::strlen(argv[i]) + 1);
        return 0;
    }
    if (mode == "report") return report();
    if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
    if (mode == "streams" && argc > 2) return streams(std::strtoul(argv[2], nullptr, 10));
    if (mode == "ignore-term") {
        signal(SIGTERM, SIG_IGN);
        say("ready\n");
        for (;;) pause();
    }
    if (mode == "session") {
        say("pid=" + std::to_string(getpid()) + " sid=" + std::to_string(getsid(0)) + "\n");
        return 0;
    }
    if (mode == "sleep" && argc > 2) {
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    return 2;
}
