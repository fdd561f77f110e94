// qldraw-example (PACKAGE | --generated small|large) OUTDIR [FONT]
//
// Draws the place package into 1280 × 720 PNGs in OUTDIR: the classic and the studio rendering
// flat, the studio rendering tilted with raised buildings, each labelled, and a Web Mercator
// world and a rotated, tilted globe with the night and its twilight.

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "gfx/context.hpp"
#include "gfx/font_face.hpp"
#include "gfx/image.hpp"
#include "ql/day_night.hpp"
#include "ql/regional_labels.hpp"
#include "ql/regional_map_drawing.hpp"
#include "qltest/synthetic_package.hpp"

namespace {

// Size of every PNG this example writes.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Used when no font path is given.
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Turns 0–255 channel values into the 0–1 components of ql::Rgba.
ql::Rgba rgb(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// The studio flag changes the road and building colours and the style's studio switch; all other
// colours are shared.
ql::RegionalStyle mapStyle(bool studio) {
    ql::RegionalStyle style;
    style.roadColor = studio ? rgb(250, 250, 245) : rgb(120, 110, 100);
    style.waterColor = rgb(150, 190, 225);
    style.parkColor = rgb(180, 215, 160);
    style.buildingColor = studio ? rgb(215, 205, 195) : rgb(190, 175, 165);
    style.widthScale = 1.5;
    style.studio = studio;
    style.outlineColor = rgb(150, 140, 130);
    style.landColor = rgb(242, 239, 233);
    style.builtUpColor = rgb(232, 226, 220);
    style.farmColor = rgb(230, 236, 205);
    return style;
}

ql::RegionalLabelStyle labelStyle() {
    ql::RegionalLabelStyle style;
    style.placeColor = rgb(40, 40, 40);
    style.roadNameColor = rgb(70, 70, 70);
    style.haloColor = rgb(255, 255, 255, 0.9);
    return style;
}

// A fixed date and hour, so every run shades the same night.
ql::MapStyle nightStyle() {
    ql::MapStyle style;
    style.dayNight = true;
    style.year = 2024;
    style.month = 6;
    style.day = 21;
    style.hour = 20.0;
    style.nightOpacity = 0.6;
    style.twilight = 6.0;
    style.nightColor = rgb(10, 20, 60);
    return style;
}

// One output image: its file name, style choice, whether labels and night are drawn, and its view.
struct Frame {
    const char* file;
    bool studio;
    bool labels;
    bool night;
    ql::View view;
};

bool drawFrame(const Frame& frame, const ql::RegionalMap& map, const gfx::FontFace& face,
               const std::filesystem::path& folder) {
    gfx::Image image;
    std::string message;
    if (!image.create(kWidth, kHeight, &message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    gfx::Context context(image);
    // Night frames get a bluish ground, and the others a warm paper tone.
    context.setFillColor(frame.night ? gfx::Rgba32(200, 215, 235) : gfx::Rgba32(236, 232, 224));
    context.fillAll();
    const ql::Projector projector(frame.view);
    // Only night frames on the globe projection, which run sets as value 2, get the sea disc.
    if (frame.night && frame.view.projection == 2) {
        // The sea of the globe, so that its night has something to fall on; its rim placed
        // with the view's rotation and tilt like every point of the globe.
        gfx::Path disc;
        const double r = projector.globeRadius;
        // The rim is traced in 360 one-degree steps.
        for (int k = 0; k < 360; ++k) {
            const double a = k * 3.141592653589793 / 180.0;
            double x = 0.0;
            double y = 0.0;
            projector.place(r * std::cos(a), -r * std::sin(a), x, y);
            if (k == 0) {
                disc.moveTo(x, y);
            } else {
                disc.lineTo(x, y);
            }
        }
        disc.close();
        context.fillPath(disc, gfx::Rgba32(170, 200, 230));
    }
    int drawn = 0;
    // drawn and labels are filled by the drawing calls and printed after the PNG is written.
    ql::drawRegionalMap(context, map, projector, frame.view, mapStyle(frame.studio), &drawn);
    // The night is laid over the map and under the labels, so labels stay readable.
    if (frame.night) ql::drawDayNight(context, projector, frame.view, nightStyle());
    int labels = 0;
    if (frame.labels) {
        ql::drawRegionalLabels(context, map, projector, frame.view, labelStyle(), face, &labels);
    }
    const std::filesystem::path path = folder / frame.file;
    if (!image.writePng(path.string(), &message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    std::printf("%s: %d Objekte, %d Beschriftungen\n", path.string().c_str(), drawn, labels);
    return true;
}

int run(int argc, char** argv) {
    // The "--generated" form needs one more argument for its size. For example, "--generated small
    // out" gives argc 4, and a font may follow as a fifth argument.
    if (argc < 3 || argc > 5 || (std::string(argv[1]) == "--generated" && argc < 4)) {
        std::fprintf(stderr,
                     "Aufruf: qldraw-example (PAKET | --generated small|large) AUSGABEORDNER "
                     "[SCHRIFT]\n");
        return 2;
    }
    const bool generated = std::string(argv[1]) == "--generated";
    // With "--generated", the output folder and font positions shift right by one.
    const std::filesystem::path out = argv[generated ? 3 : 2];
    const int fontArg = generated ? 4 : 3;
    const std::string fontPath = argc > fontArg ? argv[fontArg] : kDefaultFont;
    // Created first because a generated package is written inside it.
    std::filesystem::create_directories(out);

    std::string package = argv[1];
    if (generated) {
        const std::string size = argv[2];
        if (size != "small" && size != "large") {
            std::fprintf(stderr, "Unbekannte Paketgroesse: %s\n", size.c_str());
            return 2;
        }
        qltest::PackageOptions options;
        options.size = size == "large" ? qltest::PackageSize::Large : qltest::PackageSize::Small;
        package = qltest::generatePlacePackage(out / "package", options).folder.string();
    }
    ql::RegionalMap map;
    std::string error;
    if (!map.load(package, &error, false)) {
        std::fprintf(stderr, "Paket nicht lesbar: %s\n", error.c_str());
        return 1;
    }
    gfx::FontFace face;
    if (!face.load(fontPath, &error)) {
        std::fprintf(stderr, "Schrift nicht lesbar: %s\n", error.c_str());
        return 1;
    }

    ql::View flat;
    flat.width = kWidth;
    flat.height = kHeight;
    map.fitView(&flat, 0.02, true);
    // The tilted view copies the flat one, then rotates, tilts and zooms it in by 1.6.
    ql::View tilted = flat;
    tilted.rotation = 20.0;
    tilted.tiltX = 0.5;
    tilted.zoom *= 1.6;
    // World and globe views start from zoom 1 at the map's centre longitude, and the globe adds
    // latitude, rotation and tilt.
    ql::View world;
    world.projection = 1;
    world.width = kWidth;
    world.height = kHeight;
    world.zoom = 1.0;
    world.centerLon = map.centerLon();
    ql::View globe = world;
    globe.projection = 2;
    globe.centerLat = map.centerLat();
    globe.rotation = 20.0;
    globe.tiltX = 0.3;

    // Five frames are drawn: the flat and tilted ones carry labels, while world and globe draw the
    // night without labels.
    const Frame frames[] = {
        {"classic.png", false, true, false, flat},        {"studio.png", true, true, false, flat},
        {"studio-tilted.png", true, true, false, tilted}, {"world.png", true, false, true, world},
        {"globe.png", true, false, true, globe},
    };
    for (const Frame& frame : frames) {
        // The first frame that fails ends the run with exit code 1.
        if (!drawFrame(frame, map, face, out)) return 1;
    }
    return 0;
}

}  // namespace

// An exception, for example one from creating the output folders, is printed and ends the run with
// exit code 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
}
