#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace proc {

// The two pidfd calls as plain system calls: glibc 2.36's <sys/pidfd.h> lacks extern "C", so
// its declarations do not link from C++.
inline int openPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }

inline int sendSignal(int pidfd, int signalNumber) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0u));
}

}  // namespace proc
