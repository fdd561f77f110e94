/*
 * Starts copies of sleep under host-like and look-alike names, and checks that runningHosts
 * reports the process IDs of exactly the ones marked as hosts.
 */
#include "qlinstall/host_check.hpp"
#include "qltest/temp_dir.hpp"

#include "proc/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(HostCheck, FindsProcessesNamedLikeTheHostOnly) {
    qltest::TempDir dir;
    const struct {
        const char* name;
        bool host;
    } cases[] = {{"resolve", true}, {"Resolve", true}, {"DaVinci Resolve", true},
                 {"systemd-resolve", false}, {"resolved", false}};
    std::vector<std::unique_ptr<proc::Process>> running;
    for (const auto& c : cases) {
        // The copies differ only in file name, so which ones are found can depend only on the
        // process name.
        fs::copy_file("/bin/sleep", dir / c.name);
        proc::Command command;
        command.program = (dir / c.name).string();
        command.arguments = {"30"};
        std::string error;
        running.push_back(proc::Process::start(command, {}, &error));
        ASSERT_TRUE(running.back()) << error;
    }
    const std::vector<pid_t> hosts = qlinstall::runningHosts();
    for (size_t i = 0; i < running.size(); ++i) {
        const bool found =
            std::find(hosts.begin(), hosts.end(), running[i]->pid()) != hosts.end();
        EXPECT_EQ(found, cases[i].host) << cases[i].name;
    }
    // Terminate each process with a 500 ms grace, then wait for it, so no sleep outlives the test.
    for (auto& p : running) p->terminate(std::chrono::milliseconds(500));
    for (auto& p : running) p->wait();
}

}  // namespace
