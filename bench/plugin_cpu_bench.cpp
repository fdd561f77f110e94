// The plug-in's own CPU work per 1920 x 1080 frame (8-bit RGBA, preview, labels shown) of the
// example package with a 15-station route, builds of the plug-in side by side.
//
//   MESA_SHADER_CACHE_DIR=/tmp/mesa build/release/bench/plugin_cpu_bench [--frames N]
//       [--length L] [setting]... [[label=]path/Quorlam3D.ofx]...
//
// Builds are labelled A, B, ... in order unless named (old=..., new=...); without any, this
// build's bundle. Settings (name=value, name@frame=value, as ofx_host frames takes them) come
// after the bench's own and override them. routeProgress runs from 0 at frame 0 to 1 at frame
// L-1 (default 500, 20 s at 25 fps); N frames (default 40) from the middle are measured, frame
// i with each build in turn, after one warm-up frame each. Two cameras: the plug-in's default,
// following the route (cameraMode 1), and the free orbit (0) with its default settings.
//
// Each build runs in a child process of its own, which renders its next frame when the bench
// sends it SIGUSR1 and answers with a line. Two builds do render in one process (each bundle
// keeps its own renderer, context, fonts and log), but the test host is one per process, the
// same file given twice would be one loaded object, and the builds would share Mesa's display
// and the heap.
//
// Per frame, around the host's render action:
//   own   CPU time of all the child's threads but llvmpipe's rasterisers ("llvmpipe-N"): the
//         host thread (the test host making its image, the plug-in's parameter reads, frame
//         resolution with the 30 frames around for the labels, the copy into the image), the
//         renderer's device thread (label images, card layout, and Mesa's work ahead of the
//         rasterisers: draw calls, vertex shading, binning, read-back), and Mesa's compute and
//         shader-cache threads (idle once warm).
//   host  CPU time of the host thread alone.
//   wall  the render action's duration.
// The rasterisers fill the pixels, nine tenths of the child's CPU time, which follows the
// picture, not the plug-in's work: with LP_NUM_THREADS 1, 2 or 8 of them own stays within its
// noise, with 0 the device thread rasterises and own grows sixtyfold. Mesa's share of the device
// thread cannot be told apart from outside; perf put about four fifths of that thread's 60 to
// 80 ms there, the same for builds that draw the same scene, so ratios of own understate the
// plug-in's change. Per-thread clocks count no waiting and no other program's time, and the
// counted threads are pinned to one CPU (pinMeasuredThreads): a build against itself comes out
// within 2 % in one run. Between runs the times move with the machine's load; compare builds
// within a run.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.hpp"
#include "host.hpp"
#include "param_settings.hpp"
#include "proc/process.hpp"

namespace {

using qlbench::mean;
using qlbench::median;
using qlbench::msSince;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

constexpr const char* kStations =
    "Jungfernstieg, Alsterhaus, Hamburger Börse, Rathaus, Das Rathaus Büdchen, "
    "Heinrich-Heine-Denkmal, Hauptkirche St. Petri, Kurvenhaus, Pension am Rathaus, Der "
    "Domplatz, Rappolthaus, Evangelisch-lutherische Hauptkirche St. Jacobi, Chilehaus Hamburg, "
    "Kornhauskeller, Hauptkirche St. Katharinen";

struct Camera {
    const char* name;
    int mode;
};
constexpr Camera kCameras[] = {{"follow", 1}, {"orbit", 0}};

// One frame's measures in milliseconds.
struct Sample {
    double own = 0.0;
    double host = 0.0;
    double wall = 0.0;
};

double msOf(const timespec& t) {
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double callingThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return msOf(t);
}

// CPU time of another thread of this process: the kernel's per-thread clock, whose id is made
// from the thread id as pthread_getcpuclockid makes it (Mesa's threads have no pthread_t here).
// 0 when the thread has ended.
double threadCpuMs(pid_t tid) {
    const auto clock = static_cast<clockid_t>((~static_cast<std::uint32_t>(tid) << 3) | 6u);
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? msOf(t) : 0.0;
}

struct ThreadTime {
    pid_t tid = 0;
    double ms = 0.0;
};

// The CPU times of this process's threads but the calling one and llvmpipe's rasterisers.
std::vector<ThreadTime> otherThreads() {
    std::vector<ThreadTime> times;
    const pid_t self = gettid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = std::atoi(entry.path().filename().c_str());
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (tid == self || name.starts_with("llvmpipe-")) continue;
        times.push_back({tid, threadCpuMs(tid)});
    }
    return times;
}

// Pins the threads whose time counts to one CPU, the same in every child: on a virtual machine a
// build whose threads settled on a core shared with a busy neighbour looked up to half slower
// for many frames in a row, though the builds rendered by turns.
void pinMeasuredThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int cpu = CPU_SETSIZE - 1;
    while (cpu > 0 && !CPU_ISSET(cpu, &allowed)) --cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    for (const ThreadTime& t : otherThreads()) sched_setaffinity(t.tid, sizeof one, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// A child's side: loads one build, sets up the scene, and renders a frame per SIGUSR1.
int runChild(const char* binary, int first, int count, const std::vector<std::string>& settings) {
    // Blocked before any thread starts, so that every thread inherits it and only sigwait
    // takes the signal.
    sigset_t next;
    sigemptyset(&next);
    sigaddset(&next, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &next, nullptr);
    ofxhost::Host host;
    std::string message;
    if (!host.loadBinary(binary, &message) || host.load() != kOfxStatOK ||
        host.describe() != kOfxStatOK || host.describeInContext() != kOfxStatOK) {
        std::fprintf(stderr, "%s: %s\n", binary, message.empty() ? "no plug-in" : message.c_str());
        return 1;
    }
    std::vector<ofxhost::ParamKey> keys;
    host.outputLayout.bounds = {0, 0, kWidth, kHeight};
    host.outputLayout.depth = kOfxBitDepthByte;
    ofxhost::EffectObject* effect = nullptr;
    if (!ofxhost::applySettings(host, settings, &keys, &message) ||
        (effect = host.createInstance()) == nullptr || !ofxhost::setKeys(*effect, keys, &message)) {
        std::fprintf(stderr, "%s: %s\n", binary, message.empty() ? "no instance" : message.c_str());
        return 1;
    }
    const OfxRectI window{0, 0, kWidth, kHeight};
    host.render(*effect, first - 1, window);
    pinMeasuredThreads();
    // The status text's last line (the route) tells the bench what was set up.
    std::string info = effect->param("info") ? effect->param("info")->text : "";
    info = info.substr(info.find_last_of('\n') + 1);
    std::printf("%s\n", info.c_str());
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        const timespec patience{120, 0};  // the bench has gone
        if (sigtimedwait(&next, nullptr, &patience) != SIGUSR1) return 1;
        host.images.clear();
        const std::vector<ThreadTime> before = otherThreads();
        const double hostStart = callingThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const OfxStatus status = host.render(*effect, first + i, window);
        Sample s{0.0, callingThreadCpuMs() - hostStart, msSince(start)};
        if (status != kOfxStatOK) {
            std::fprintf(stderr, "%s: frame %d failed\n", binary, first + i);
            return 1;
        }
        s.own = s.host;
        for (const ThreadTime& t : otherThreads()) {
            const auto was = std::find_if(before.begin(), before.end(),
                                          [&](const ThreadTime& b) { return b.tid == t.tid; });
            s.own += t.ms - (was != before.end() ? was->ms : 0.0);
        }
        std::printf("%.4f %.4f %.4f\n", s.own, s.host, s.wall);
        std::fflush(stdout);
    }
    host.destroyInstance(*effect);
    return 0;
}

struct Build {
    std::string label;
    std::string binary;
};

// A build's child process and the read end of its answers.
struct Child {
    std::unique_ptr<proc::Process> process;
    std::unique_ptr<FILE, int (*)(FILE*)> answers{nullptr, &std::fclose};
    std::vector<Sample> samples;

    bool readLine(std::string* line) {
        char text[4096];
        if (!answers || std::fgets(text, sizeof text, answers.get()) == nullptr) return false;
        *line = std::string(text, std::strcspn(text, "\n"));
        return true;
    }
};

bool startChild(const Build& build, int first, int count, const std::vector<std::string>& settings,
                Child* child) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    child->answers.reset(fdopen(fds[0], "r"));
    proc::Command command;
    command.program = std::filesystem::read_symlink("/proc/self/exe");
    command.arguments = {"--child", build.binary, std::to_string(first), std::to_string(count)};
    command.arguments.insert(command.arguments.end(), settings.begin(), settings.end());
    command.standardOutput = fds[1];
    command.standardError = STDERR_FILENO;
    std::string message;
    child->process = proc::Process::start(command, {}, &message);
    close(fds[1]);
    if (!child->process) std::fprintf(stderr, "%s\n", message.c_str());
    return child->process != nullptr;
}

std::vector<double> field(const std::vector<Sample>& samples, double Sample::*member) {
    std::vector<double> values;
    for (const Sample& s : samples) values.push_back(s.*member);
    return values;
}

// One camera: a child per build, frame by frame in turn; prints a line per build.
bool measure(const Camera& camera, const std::vector<Build>& builds, int first, int count,
             std::vector<std::string> settings) {
    settings.insert(settings.begin(), "cameraMode=" + std::to_string(camera.mode));
    std::vector<Child> children(builds.size());
    // A child that waits for a signal that will not come would hold the bench up in the
    // Process destructor.
    const auto fail = [&](const std::string& label, const char* what) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), what);
        for (Child& child : children)
            if (child.process) child.process->terminate(std::chrono::seconds(1));
        return false;
    };
    for (std::size_t b = 0; b < builds.size(); ++b)
        if (!startChild(builds[b], first, count, settings, &children[b]))
            return fail(builds[b].label, "not started");
    std::vector<std::string> infos(builds.size());
    for (std::size_t b = 0; b < builds.size(); ++b)
        if (!children[b].readLine(&infos[b])) return fail(builds[b].label, "not set up");
    for (int i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < builds.size(); ++b) {
            Child& child = children[b];
            Sample s;
            std::string line;
            if (!child.process->signal(SIGUSR1) || !child.readLine(&line) ||
                std::sscanf(line.c_str(), "%lf %lf %lf", &s.own, &s.host, &s.wall) != 3)
                return fail(builds[b].label, "no answer");
            child.samples.push_back(s);
        }
    }
    for (Child& child : children) child.process->wait();

    std::printf("\n%s camera (cameraMode=%d): %s\n", camera.name, camera.mode,
                infos.front().c_str());
    std::printf("%-10s %19s %19s %9s %19s\n", "", "own CPU ms", "host thread ms", "wall ms",
                "ratio to first");
    std::printf("%-10s %9s %9s %9s %9s %9s %6s %6s %6s\n", "build", "median", "mean", "median",
                "mean", "median", "own", "host", "wall");
    const std::vector<Sample>& base = children.front().samples;
    for (std::size_t b = 0; b < builds.size(); ++b) {
        const std::vector<Sample>& s = children[b].samples;
        const auto ratio = [&](double Sample::*m) {
            return median(field(s, m)) / median(field(base, m));
        };
        std::printf("%-10s %9.2f %9.2f %9.2f %9.2f %9.1f %6.3f %6.3f %6.3f\n",
                    builds[b].label.c_str(), median(field(s, &Sample::own)),
                    mean(field(s, &Sample::own)), median(field(s, &Sample::host)),
                    mean(field(s, &Sample::host)), median(field(s, &Sample::wall)),
                    ratio(&Sample::own), ratio(&Sample::host), ratio(&Sample::wall));
    }
    std::fflush(stdout);
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: plugin_cpu_bench [--frames N] [--length L] [name=value | "
                 "name@frame=value]... [[label=]path/Quorlam3D.ofx]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), {argv + 5, argv + argc});

    int count = 40;
    int length = 500;
    std::vector<Build> builds;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--length") && i + 1 < argc) {
            (arg == "--frames" ? count : length) = std::atoi(argv[++i]);
        } else if (arg.ends_with(".ofx")) {
            const std::size_t eq = arg.find('=');
            const std::string label = eq == std::string::npos
                                          ? std::string(1, static_cast<char>('A' + builds.size()))
                                          : arg.substr(0, eq);
            builds.push_back({label, eq == std::string::npos ? arg : arg.substr(eq + 1)});
        } else if (arg.find('=') != std::string::npos) {
            extra.push_back(arg);
        } else {
            return usage();
        }
    }
    if (count < 1 || length < count + 2 || builds.size() > 26) return usage();
    if (builds.empty()) builds.push_back({"this", QL_PLUGIN_BINARY});
    const int first = (length - count) / 2;

    std::vector<std::string> settings = {
        "mapSource=1",
        std::string("mapFile=") + QL_EXAMPLE_HAMBURG_DIR + "/origin.qld",
        std::string("routeStations=") + kStations,
        "quality=0",
        "labelsShow=1",
        "routeProgress@0=0",
        "routeProgress@" + std::to_string(length - 1) + "=1"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    std::printf(
        "1920x1080 8-bit RGBA, preview, labels; frames %d..%d of %d at 25 fps, each "
        "build in turn\n",
        first, first + count - 1, length);
    std::printf(
        "own: CPU of all threads but llvmpipe's rasterisers; host: the host thread; "
        "per frame\n");
    for (const Build& build : builds)
        std::printf("%-10s %s\n", build.label.c_str(), build.binary.c_str());
    for (const Camera& camera : kCameras)
        if (!measure(camera, builds, first, count, settings)) return 1;
    return 0;
}
