/*
 * Starts a child from a Command with posix_spawn and then opens a pidfd for it. The arguments and
 * environment are copied into local string vectors whose pointers are passed as argv and envp.
 * File actions give the child /dev/null as input, the given or null outputs, no other descriptors
 * and the requested working directory. Attributes clear the signal mask and restore default signal
 * handling. startFailure builds the start error message that process.cpp and run.cpp also use.
 */
#include "pidfd.hpp"
#include "spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

// The caller's environment, passed when the Command sets none.
extern char** environ;

namespace proc {
namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnAttributes {
    posix_spawnattr_t value;
    // Holds init's result; destroy runs only when init succeeded, and a non-zero value is reported
    // as the start error.
    int result = posix_spawnattr_init(&value);
    ~SpawnAttributes() {
        if (result == 0) posix_spawnattr_destroy(&value);
    }
};

struct FileActions {
    posix_spawn_file_actions_t value;
    int result = posix_spawn_file_actions_init(&value);
    ~FileActions() {
        if (result == 0) posix_spawn_file_actions_destroy(&value);
    }
};

int connectOutput(posix_spawn_file_actions_t* actions, int from, int to) {
    // Any negative descriptor sends that output to /dev/null.
    if (from < 0) return posix_spawn_file_actions_addopen(actions, to, "/dev/null", O_WRONLY, 0);
    return posix_spawn_file_actions_adddup2(actions, from, to);
}

// The order matters: the descriptors are placed before closefrom(3) drops every other one.
int prepareFileActions(const Command& command, posix_spawn_file_actions_t* actions) {
    int result = posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    if (result == 0) result = connectOutput(actions, command.standardOutput, 1);
    if (result == 0) result = connectOutput(actions, command.standardError, 2);
    // Runs after the dup2 actions, so fds 0 to 2 survive while everything from 3 up is closed in
    // the child.
    if (result == 0) result = posix_spawn_file_actions_addclosefrom_np(actions, 3);
    if (result == 0 && !command.workingDirectory.empty())
        result = posix_spawn_file_actions_addchdir_np(actions, command.workingDirectory.c_str());
    return result;
}

// An empty mask and default dispositions, whatever the calling thread has set; a session of
// its own when asked.
int prepareAttributes(const Command& command, posix_spawnattr_t* attributes) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int result = posix_spawnattr_setsigmask(attributes, &none);
    // With the full set, every catchable signal goes back to its default action in the child.
    if (result == 0) result = posix_spawnattr_setsigdefault(attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (command.newSession) flags |= POSIX_SPAWN_SETSID;
    if (result == 0) result = posix_spawnattr_setflags(attributes, flags);
    return result;
}

// Takes non-const strings to get writable char pointers, ending with the null that execve needs;
// the pointers stay valid only while texts lives unchanged. Example: {"ls", "-l"} gives three
// pointers.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// The message quotes the program and appends the system's text for the errno value.
std::string startFailure(const std::string& program, int errorNumber) {
    return "\xE2\x80\x9E" + program + "\xE2\x80\x9C konnte nicht gestartet werden: " +
           std::generic_category().message(errorNumber);
}

bool spawnChild(const Command& command, Spawned* spawned, std::string* error) {
    auto fail = [&](int errorNumber) {
        if (error != nullptr) *error = startFailure(command.program, errorNumber);
        return false;
    };
    // An empty program path is reported as a missing file.
    if (command.program.empty()) return fail(ENOENT);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(command.arguments.size() + 1);
    argumentTexts.push_back(command.program);
    argumentTexts.insert(argumentTexts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    if (command.environment) {
        // Copied because the Command is const and pointersTo needs writable strings.
        environmentTexts = *command.environment;
        envp = pointersTo(environmentTexts);
    }

    FileActions actions;
    if (actions.result != 0) return fail(actions.result);
    if (int result = prepareFileActions(command, &actions.value); result != 0) return fail(result);
    SpawnAttributes attributes;
    if (attributes.result != 0) return fail(attributes.result);
    if (int result = prepareAttributes(command, &attributes.value); result != 0) return fail(result);

    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, bad folder) here.
    int result = posix_spawn(&pid, command.program.c_str(), &actions.value, &attributes.value,
                             argv.data(), command.environment ? envp.data() : environ);
    if (result != 0) return fail(result);

    // The child is not reaped yet, so its pid cannot have been reused before this call.
    int pidfd = openPidfd(pid);
    // Without a pidfd the child cannot be handed over, so it is killed and reaped here; errno is
    // saved first because kill and waitpid may overwrite it.
    if (pidfd < 0) {
        const int openError = errno;
        ::kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(openError);
    }
    spawned->pid = pid;
    spawned->pidfd.reset(pidfd);
    return true;
}

}  // namespace proc
