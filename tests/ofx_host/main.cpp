// ofx_host: runs the OpenFX plug-in found on OFX_PLUGIN_PATH as a host would.
//
//   ofx_host describe                         the declared parameters, one per line
//   ofx_host language <index> [user|plugin|time]
//                                             changes the interface language choice (by the
//                                             user unless told otherwise), prints messages
//   ofx_host render <w> <h> <8|16|32> <file>  renders frame 0 into a PAM file (RGBA)
//   ofx_host frames <w> <h> <count> <fps> <folder> [name=value | name@frame=value]...
//                                             renders frames 0 .. count-1 into PNG files
//                                             (straight alpha) frame-0000.png ...; name=value
//                                             sets a parameter before the node is made (a
//                                             number, r,g,b,a or a text), name@frame=value a
//                                             key frame; a progress line per frame
//   ofx_host clones <count> <w> <h> <frames> [name=value]...
//                                             makes count instances (as a host makes clones
//                                             of one node for its render threads) and renders
//                                             frames 0 .. frames-1 spread over them, each
//                                             instance on a thread of its own; prints the
//                                             process's peak resident memory
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "host.hpp"
#include "param_settings.hpp"
#include "png_file.hpp"

namespace {

using ofxhost::EffectObject;
using ofxhost::Host;

// Loads the first plug-in binary found on the search path, then runs load, describe and
// describe-in-context in that order. Every command needs the described context before it can read
// the descriptor or make instances. Prints the reason and returns false at the first step that
// fails.
bool start(Host& host) {
    const auto binaries = ofxhost::findPluginBinaries(ofxhost::pluginSearchPath());
    if (binaries.empty()) {
        std::cerr << "no plug-in bundle on " << ofxhost::pluginSearchPath() << "\n";
        return false;
    }
    std::string message;
    if (!host.loadBinary(binaries.front(), &message)) {
        std::cerr << binaries.front() << ": " << message << "\n";
        return false;
    }
    // The || short-circuits, so a refused step skips the steps after it.
    if (host.load() != kOfxStatOK || host.describe() != kOfxStatOK ||
        host.describeInContext() != kOfxStatOK) {
        std::cerr << "the plug-in refused to load or describe itself\n";
        return false;
    }
    return true;
}

// Gives a parameter's declared default as text for describe. Doubles and colours join all
// components with commas, a string is returned as it is, other types print as an integer, and an
// undeclared default gives an empty text.
std::string defaultText(const ofxhost::ParamObject& p) {
    const ofxhost::PropertyStore& props = p.props;
    if (p.type == kOfxParamTypeDouble || p.type == kOfxParamTypeRGBA) {
        std::string text;
        for (int i = 0; i < props.dimension(kOfxParamPropDefault); ++i)
            text += (i ? "," : "") + std::to_string(props.number(kOfxParamPropDefault, i));
        return text;
    }
    if (p.type == kOfxParamTypeString) return props.string(kOfxParamPropDefault);
    if (props.has(kOfxParamPropDefault)) return std::to_string(props.integer(kOfxParamPropDefault));
    return "";
}

// Prints the plug-in identity, then one line per parameter of the context descriptor in
// declaration order.
int describe(Host& host) {
    const OfxPlugin* plugin = host.plugin();
    std::cout << "plugin " << plugin->pluginIdentifier << " " << plugin->pluginVersionMajor << "."
              << plugin->pluginVersionMinor << "\n";
    for (const auto& p : host.contextDescriptor()->params.params) {
        std::cout << "param " << p->name << " " << p->type
                  << " label=" << p->props.string(kOfxPropLabel)
                  << " default=" << defaultText(*p) << "\n";
    }
    return 0;
}

// Makes an instance and changes uiLanguage. A user change goes through userEdit; otherwise the
// value is written directly and announced with the plug-in-edited or time reason. Then prints
// every message the host collected.
int chooseLanguage(Host& host, int index, const std::string& reason) {
    EffectObject* effect = host.createInstance();
    if (effect == nullptr) return 1;
    if (reason == "user") {
        host.userEdit(*effect, "uiLanguage", {double(index)});
    } else {
        // The plug-in must declare uiLanguage here, as param returns nullptr otherwise.
        effect->param("uiLanguage")->value = {double(index)};
        host.announceChange(*effect, "uiLanguage",
                            reason == "time" ? kOfxChangeTime : kOfxChangePluginEdited);
    }
    for (const auto& m : host.messages)
        std::cout << "message " << m.type << " " << m.id << " " << m.text << "\n";
    host.destroyInstance(*effect);
    return 0;
}

// The pixel's channel as a 16-bit value, whatever the image depth.
std::uint16_t channel16(const ofxhost::HostImage& image, int x, int y, int c) {
    const double v = image.component(x, y, c);
    const std::string& depth = image.layout().depth;
    // Bytes scale by 257 so that 255 maps exactly to 65535 (255 * 257 = 65535).
    if (depth == kOfxBitDepthByte) return static_cast<std::uint16_t>(v * 257);
    if (depth == kOfxBitDepthShort) return static_cast<std::uint16_t>(v);
    // For floats, NaN and non-positive values give 0 and values above 1 clamp; 0.5 gives
    // lround(32767.5) = 32768.
    if (!(v > 0.0)) return 0;
    return static_cast<std::uint16_t>(std::lround(std::min(v, 1.0) * 65535.0));
}

// Renders frame 0 at the requested depth and writes the last host image as a 16-bit RGBA PAM file.
int render(Host& host, int width, int height, int bits, const std::string& file) {
    // outputLayout is filled in before the instance is made and rendered.
    host.outputLayout.bounds = {0, 0, width, height};
    host.outputLayout.depth = bits == 8 ? kOfxBitDepthByte
                              : bits == 16 ? kOfxBitDepthShort
                                           : kOfxBitDepthFloat;
    EffectObject* effect = host.createInstance();
    if (effect == nullptr) return 1;
    const OfxStatus status = host.render(*effect, 0.0, {0, 0, width, height});
    host.destroyInstance(*effect);
    // A failed status and a render that left no image both count as failure.
    if (status != kOfxStatOK || host.images.empty()) {
        std::cerr << "render failed\n";
        return 1;
    }
    const ofxhost::HostImage& image = *host.images.back();
    std::ofstream out(file, std::ios::binary);
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height
        << "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // Image rows count up from y = 0 at the bottom, so writing starts at height - 1.
    for (int y = height - 1; y >= 0; --y) {  // PAM rows run top first
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const std::uint16_t v = channel16(image, x, y, c);
                // With MAXVAL 65535 each PAM sample takes two bytes, most significant first.
                const char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                out.write(bytes, 2);
            }
        }
    }
    // The stream state reports any failed open or write.
    return out ? 0 : 1;
}

// Formats seconds as minutes:seconds, rounded to the nearest second, with negatives shown as 0:00;
// 125.4 gives 2:05.
std::string clock(double seconds) {
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

int frames(Host& host, int width, int height, int count, double fps, const std::string& folder,
           const std::vector<std::string>& settings) {
    std::vector<ofxhost::ParamKey> keys;
    std::string message;
    // Defaults must reach the descriptor before createInstance, and keys can only go on the
    // instance, so the settings are split here and the keys are set after the instance exists.
    if (!ofxhost::applySettings(host, settings, &keys, &message)) {
        std::cerr << message << "\n";
        return 2;
    }
    host.outputLayout.bounds = {0, 0, width, height};
    host.outputLayout.depth = kOfxBitDepthFloat;
    host.frameRate = fps;
    EffectObject* effect = host.createInstance();
    if (effect == nullptr) return 1;
    if (!ofxhost::setKeys(*effect, keys, &message)) {
        std::cerr << message << "\n";
        return 2;
    }
    const ofxhost::ParamObject* info = effect->param("info");
    if (info != nullptr) std::cout << info->text << "\n";
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < count; ++frame) {
        // Clearing first leaves only this frame's output, so images.back() is the frame just
        // rendered.
        host.images.clear();
        if (host.render(*effect, frame, {0, 0, width, height}) != kOfxStatOK ||
            host.images.empty()) {
            std::cerr << "frame " << frame << ": render failed\n";
            return 1;
        }
        char name[32];
        // %04d pads to four digits: frame 12 gives /frame-0012.png.
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        if (!ofxhost::writePng(*host.images.back(), folder + name, &message)) {
            std::cerr << message << "\n";
            return 1;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The estimate uses the mean so far: 10 s after 4 of 20 frames is 2.5 s each, so 16 frames
        // left take 40 s.
        const double left = elapsed / (frame + 1) * (count - frame - 1);
        std::printf("frame %d/%d  %s%s  %.2f s per frame  time left %s\n", frame + 1, count,
                    folder.c_str(), name, elapsed / (frame + 1), clock(left).c_str());
        // Flushing makes each progress line show at once even when stdout is not a terminal.
        std::fflush(stdout);
    }
    host.destroyInstance(*effect);
    return 0;
}

// Sets defaults only (no key frames here) and makes count instances from the one descriptor. It
// renders frames round-robin, with thread i taking frames i, i + count and so on, on its own
// instance.
int clones(Host& host, int count, int width, int height, int frameCount,
           const std::vector<std::string>& settings) {
    for (const std::string& setting : settings) {
        const std::size_t eq = setting.find('=');
        // A setting with no '=' or an empty name ends the run with usage status 2 and no message.
        if (eq == std::string::npos || eq == 0) return 2;
        std::string message;
        if (!ofxhost::setDefault(host, setting.substr(0, eq), setting.substr(eq + 1), &message)) {
            std::cerr << message << "\n";
            return 2;
        }
    }
    host.outputLayout.bounds = {0, 0, width, height};
    host.outputLayout.depth = kOfxBitDepthFloat;
    std::vector<EffectObject*> effects;
    for (int i = 0; i < count; ++i) {
        EffectObject* effect = host.createInstance();
        if (effect == nullptr) return 1;
        effects.push_back(effect);
    }
    if (const ofxhost::ParamObject* info = effects.front()->param("info"))
        std::cout << info->text << "\n";
    // Atomic, because every thread counts its failures into it.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // Everything but i is captured by reference, so all threads share host, effects and
        // failures.
        threads.emplace_back([&, i] {
            // With 3 instances and 8 frames, thread 0 renders 0, 3 and 6, thread 1 renders 1, 4
            // and 7, and thread 2 renders 2 and 5.
            for (int frame = i; frame < frameCount; frame += count) {
                if (host.render(*effects[static_cast<std::size_t>(i)], frame,
                                {0, 0, width, height}) != kOfxStatOK)
                    ++failures;
                // Runs after every frame on each thread, so released images are discarded while
                // rendering goes on, not only at the end.
                host.dropReleasedImages();
            }
        });
    }
    // All threads are joined before any instance is destroyed, since the threads still render on
    // them.
    for (std::thread& thread : threads) thread.join();
    for (EffectObject* effect : effects) host.destroyInstance(*effect);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d clones, %d frames %dx%d: peak RSS %ld MiB\n", count, frameCount, width, height,
                usage.ru_maxrss / 1024);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With no command the text is empty, and the run falls through to the usage line.
    const std::string command = argc > 1 ? argv[1] : "";
    Host host;
    // Each command needs its exact argument count; a mismatch falls through to usage with status
    // 2.
    if (command == "describe" && argc == 2) {
        if (!start(host)) return 1;
        const int result = describe(host);
        host.unload();
        return result;
    }
    if (command == "language" && (argc == 3 || argc == 4)) {
        const std::string reason = argc == 4 ? argv[3] : "user";
        // An unknown reason is rejected before the plug-in is loaded.
        if (reason != "user" && reason != "plugin" && reason != "time") return 2;
        if (!start(host)) return 1;
        // std::atoi gives 0 for a non-numeric index.
        const int result = chooseLanguage(host, std::atoi(argv[2]), reason);
        host.unload();
        return result;
    }
    if (command == "render" && argc == 6) {
        const int width = std::atoi(argv[2]);
        const int height = std::atoi(argv[3]);
        const int bits = std::atoi(argv[4]);
        // Arguments are checked before the plug-in loads; status 2 means a usage error and 1 a
        // failure while running.
        if (width < 1 || height < 1 || width > 16384 || height > 16384 ||
            (bits != 8 && bits != 16 && bits != 32)) {
            std::cerr << "render <width> <height> <8|16|32> <file>\n";
            return 2;
        }
        if (!start(host)) return 1;
        const int result = render(host, width, height, bits, argv[5]);
        host.unload();
        return result;
    }
    if (command == "frames" && argc >= 7) {
        const int width = std::atoi(argv[2]);
        const int height = std::atoi(argv[3]);
        const int count = std::atoi(argv[4]);
        const double fps = std::atof(argv[5]);
        // The negated range test also rejects an fps of NaN.
        if (width < 1 || height < 1 || width > 16384 || height > 16384 || count < 1 ||
            !(fps > 0.0 && fps < 1000.0)) {
            std::cerr << "frames <w> <h> <count> <fps> <folder> [name=value | name@frame=value]...\n";
            return 2;
        }
        if (!start(host)) return 1;
        const int result =
            frames(host, width, height, count, fps, argv[6], {argv + 7, argv + argc});
        host.unload();
        return result;
    }
    if (command == "clones" && argc >= 6) {
        const int count = std::atoi(argv[2]);
        const int width = std::atoi(argv[3]);
        const int height = std::atoi(argv[4]);
        const int frameCount = std::atoi(argv[5]);
        // count is also the number of render threads, so it is capped at 64.
        if (count < 1 || count > 64 || width < 1 || height < 1 || width > 16384 ||
            height > 16384 || frameCount < 1) {
            std::cerr << "clones <count> <w> <h> <frames> [name=value]...\n";
            return 2;
        }
        if (!start(host)) return 1;
        const int result =
            clones(host, count, width, height, frameCount, {argv + 6, argv + argc});
        host.unload();
        return result;
    }
    std::cerr << "usage: ofx_host describe | language <index> [user|plugin|time] | render <w> <h> <8|16|32> <file> | frames <w> <h> <count> <fps> <folder> [name=value | name@frame=value]... | clones <count> <w> <h> <frames> [name=value]...\n";
    return 2;
}
