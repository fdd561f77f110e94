// ofx_host: runs the OpenFX plug-in found on OFX_PLUGIN_PATH as a host would.
//
//   ofx_host describe                         the declared parameters, one per line
//   ofx_host language <index> [user|plugin|time]
//                                             changes the interface language choice (by the
//                                             user unless told otherwise), prints messages
//   ofx_host render <w> <h> <8|16|32> <file>  renders frame 0 into a PAM file (RGBA)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "host.hpp"

namespace {

using ofxhost::EffectObject;
using ofxhost::Host;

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
    if (host.load() != kOfxStatOK || host.describe() != kOfxStatOK ||
        host.describeInContext() != kOfxStatOK) {
        std::cerr << "the plug-in refused to load or describe itself\n";
        return false;
    }
    return true;
}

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

int chooseLanguage(Host& host, int index, const std::string& reason) {
    EffectObject* effect = host.createInstance();
    if (effect == nullptr) return 1;
    if (reason == "user") {
        host.userEdit(*effect, "uiLanguage", {double(index)});
    } else {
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
    const unsigned char* p = image.pixel(x, y);
    const std::string& depth = image.layout().depth;
    if (depth == kOfxBitDepthByte) return static_cast<std::uint16_t>(p[c] * 257);
    if (depth == kOfxBitDepthShort) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    }
    float v;
    std::memcpy(&v, p + 4 * c, 4);
    if (!(v > 0.0f)) return 0;
    return static_cast<std::uint16_t>(std::lround(std::min(v, 1.0f) * 65535.0f));
}

int render(Host& host, int width, int height, int bits, const std::string& file) {
    host.outputLayout.bounds = {0, 0, width, height};
    host.outputLayout.depth = bits == 8 ? kOfxBitDepthByte
                              : bits == 16 ? kOfxBitDepthShort
                                           : kOfxBitDepthFloat;
    EffectObject* effect = host.createInstance();
    if (effect == nullptr) return 1;
    const OfxStatus status = host.render(*effect, 0.0, {0, 0, width, height});
    host.destroyInstance(*effect);
    if (status != kOfxStatOK || host.images.empty()) {
        std::cerr << "render failed\n";
        return 1;
    }
    const ofxhost::HostImage& image = *host.images.back();
    std::ofstream out(file, std::ios::binary);
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height
        << "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = height - 1; y >= 0; --y) {  // PAM rows run top first
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const std::uint16_t v = channel16(image, x, y, c);
                const char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                out.write(bytes, 2);
            }
        }
    }
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    Host host;
    if (command == "describe" && argc == 2) {
        if (!start(host)) return 1;
        const int result = describe(host);
        host.unload();
        return result;
    }
    if (command == "language" && (argc == 3 || argc == 4)) {
        const std::string reason = argc == 4 ? argv[3] : "user";
        if (reason != "user" && reason != "plugin" && reason != "time") return 2;
        if (!start(host)) return 1;
        const int result = chooseLanguage(host, std::atoi(argv[2]), reason);
        host.unload();
        return result;
    }
    if (command == "render" && argc == 6) {
        const int width = std::atoi(argv[2]);
        const int height = std::atoi(argv[3]);
        const int bits = std::atoi(argv[4]);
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
    std::cerr << "usage: ofx_host describe | language <index> [user|plugin|time] | render <w> <h> <8|16|32> <file>\n";
    return 2;
}
