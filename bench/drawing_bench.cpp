// 2D map drawing on a large generated place package at 1920 × 1080: the median milliseconds per
// frame of the classic map, the studio map flat and tilted, the labels, the night with its
// twilight (world map, tilted city view, globe, close to a pole), and a tenth of the view (what
// culling saves).
// In the same run the classic map's paths, projected once beforehand, are filled and stroked
// straight on the canvas; the ratio of the two times is the drawing layer's own share
// (visibility tests, decoding, projection).
//
//   build/release/bench/drawing_bench [rounds] [font]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gfx/context.hpp"
#include "gfx/font_face.hpp"
#include "gfx/image.hpp"
#include "ql/day_night.hpp"
#include "ql/regional_labels.hpp"
#include "ql/regional_map_drawing.hpp"
#include "qltest/synthetic_package.hpp"
#include "qltest/temp_dir.hpp"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Sorts its own copy and takes the middle: seven rounds give the fourth smallest time, four rounds
// the mean of the second and third.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Median milliseconds of `draw` on a fresh opaque image, one call per round.
double timeFrames(int rounds, const std::function<void(gfx::Context&)>& draw) {
    // One image serves every round; each round gets a fresh context on it and repaints the
    // background, so a frame never starts from the last frame's pixels.
    std::vector<double> ms;
    gfx::Image image;
    image.create(kWidth, kHeight);
    for (int i = 0; i < rounds; ++i) {
        gfx::Context context(image);
        context.setFillColor(gfx::Rgba32(236, 232, 224));
        context.fillAll();
        // The clock starts after the background fill, so only the work inside `draw` is counted.
        const auto start = std::chrono::steady_clock::now();
        draw(context);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return median(ms);
}

// Scales 0 to 255 channels to 0 to 1 and makes the colour opaque: 255 becomes 1.0, 150 about 0.59.
ql::Rgba rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// Classic and studio maps get the same colours and differ only in the studio flag, so their
// timings differ only by what that flag changes.
ql::RegionalStyle mapStyle(bool studio) {
    ql::RegionalStyle style;
    style.roadColor = rgb(250, 250, 245);
    style.waterColor = rgb(150, 190, 225);
    style.parkColor = rgb(180, 215, 160);
    style.buildingColor = rgb(215, 205, 195);
    style.studio = studio;
    style.outlineColor = rgb(150, 140, 130);
    style.landColor = rgb(242, 239, 233);
    style.builtUpColor = rgb(232, 226, 220);
    style.farmColor = rgb(230, 236, 205);
    return style;
}

// The classic map's rings and lines, projected once: fills per layer colour, lines per width.
struct Projected {
    // One path per layer in each list, in the order the layers are projected, each paired with
    // that layer's colour.
    std::vector<std::pair<gfx::Path, gfx::Rgba32>> fills;
    std::vector<std::pair<gfx::Path, gfx::Rgba32>> lines;
};

Projected project(const ql::RegionalMap& map, const ql::Projector& projector,
                  const ql::RegionalStyle& style) {
    Projected out;
    // Indexed by layer number, so layer 0 takes the road colour, 1 water, 2 park and 3 building.
    const ql::Rgba* colours[] = {&style.roadColor, &style.waterColor, &style.parkColor,
                                 &style.buildingColor};
    std::vector<ql::Point> points;
    // Parks first, then water and buildings, and roads last, so the roads are filled and stroked
    // over the rest.
    for (int layer : {2, 1, 3, 0}) {
        const ql::Dataset& data = map.layers[layer];
        gfx::Path fill;
        gfx::Path line;
        for (const ql::RingRecord& ring : data.rings) {
            // The same point buffer is refilled for each ring, so its storage is reused instead of
            // allocated per ring.
            data.decodeRing(ring, &points);
            // Rings with bit 2 set in their kind go to the layer's stroked path, all others to its
            // filled path.
            gfx::Path& path = (ring.kind & 2u) ? line : fill;
            for (std::size_t i = 0; i < points.size(); ++i) {
                double x = 0.0;
                double y = 0.0;
                projector.project(points[i].lon, points[i].lat, x, y);
                if (i == 0) {
                    path.moveTo(x, y);
                } else {
                    path.lineTo(x, y);
                }
            }
            // Only filled rings are closed; stroked ones stay open, ending at their last point.
            if (!(ring.kind & 2u)) path.close();
        }
        // Every layer adds one fill and one line entry, even when it has no rings of that kind,
        // and its colour is converted once per layer.
        out.fills.emplace_back(std::move(fill), ql::toRgba32(*colours[layer]));
        out.lines.emplace_back(std::move(line), ql::toRgba32(*colours[layer]));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Seven rounds unless the first argument says otherwise; zero or a non-number still gives one
    // round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string fontPath =
        argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The generated package lives in a temporary directory, so each run measures a freshly written
    // package of the large size.
    qltest::TempDir dir("ql-drawing-bench");
    qltest::PackageOptions options;
    options.size = qltest::PackageSize::Large;
    const qltest::PlacePackage written = qltest::generatePlacePackage(dir / "city", options);
    ql::RegionalMap map;
    std::string error;
    if (!map.load(written.folder.string(), &error, false)) {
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
    // The flat view is fitted to the map first; the tilted and tenth views copy it and change only
    // rotation, tilt and zoom.
    map.fitView(&flat, 0.0, true);
    ql::View tilted = flat;
    tilted.rotation = 20.0;
    tilted.tiltX = 0.5;
    tilted.zoom *= 1.6;
    ql::View tenth = flat;
    // Ten times the flat zoom: compared with the flat studio frame, this timing shows what leaving
    // out the unseen parts saves.
    tenth.zoom *= 10.0;
    const ql::Projector flatProjector(flat);
    const ql::Projector tiltedProjector(tilted);
    const ql::Projector tenthProjector(tenth);

    // The inner lambda holds references to a projector and a view from main, which outlive every
    // timeFrames call; only the studio flag is copied.
    const auto mapFrame = [&](const ql::Projector& p, const ql::View& v, bool studio) {
        return [&, studio](gfx::Context& c) {
            // The style is built inside the timed call, so its small cost counts in every map
            // frame.
            ql::drawRegionalMap(c, map, p, v, mapStyle(studio), nullptr);
        };
    };
    const double classic = timeFrames(rounds, mapFrame(flatProjector, flat, false));
    const double studio = timeFrames(rounds, mapFrame(flatProjector, flat, true));
    const double studioTilted = timeFrames(rounds, mapFrame(tiltedProjector, tilted, true));
    const double culled = timeFrames(rounds, mapFrame(tenthProjector, tenth, true));
    ql::RegionalLabelStyle labelStyle;
    labelStyle.placeColor = rgb(40, 40, 40);
    labelStyle.roadNameColor = rgb(70, 70, 70);
    labelStyle.haloColor = rgb(255, 255, 255);
    const double labels = timeFrames(rounds, [&](gfx::Context& c) {
        ql::drawRegionalLabels(c, map, flatProjector, flat, labelStyle, face, nullptr);
    });
    // A fixed date, hour and twilight width, so every run draws the same day and night boundary.
    ql::MapStyle night;
    night.dayNight = true;
    night.year = 2024;
    night.month = 6;
    night.day = 21;
    night.hour = 20.0;
    night.twilight = 6.0;
    night.nightColor = rgb(10, 20, 60);
    // The projector is made once per view, before timing starts, and the frame lambda refers to it
    // only while timeFrames runs.
    const auto nightFrames = [&](const ql::View& view, const ql::MapStyle& style) {
        const ql::Projector projector(view);
        return timeFrames(rounds,
                          [&](gfx::Context& c) { ql::drawDayNight(c, projector, view, style); });
    };
    ql::View world = flat;
    world.zoom = 1.0;
    const double dayNight = nightFrames(world, night);
    // A tilted and turned view of a city at dusk, and the globe across the twilight.
    ql::View city = flat;
    city.centerLon = 9.99;
    city.centerLat = 53.55;
    city.zoom = 15000.0;
    city.rotation = 40.0;
    city.tiltX = 0.8;
    city.offsetX = 0.2;
    city.offsetY = 0.3;
    const double nightCity = nightFrames(city, night);
    ql::View globe = flat;
    globe.projection = 2;
    globe.zoom = 1.0;
    globe.centerLon = -100.0;
    globe.centerLat = 20.0;
    const double nightGlobe = nightFrames(globe, night);
    // Close to the south pole on May 1st, where a wide twilight's ovals pass near the pole.
    ql::MapStyle poleNight = night;
    poleNight.month = 5;
    poleNight.day = 1;
    poleNight.hour = 3.3;
    poleNight.twilight = 24.0;
    ql::View pole = flat;
    pole.centerLon = 15.0;
    pole.centerLat = -89.75;
    pole.zoom = 400.0;
    const double nightPole = nightFrames(pole, poleNight);

    const ql::RegionalStyle classicStyle = mapStyle(false);
    // Projected once and outside any timing, so the pre-projected timing below covers only filling
    // and stroking.
    const Projected projected = project(map, flatProjector, classicStyle);
    const double raw = timeFrames(rounds, [&](gfx::Context& c) {
        for (const auto& [path, colour] : projected.fills) c.fillPath(path, colour);
        // The stroke width is set in every round because each round draws through a new context.
        c.setStrokeWidth(1.0);
        for (const auto& [path, colour] : projected.lines) c.strokePath(path, colour);
    });

    std::printf("drawing_bench: %s, %d x %d, median of %d rounds\n",
                written.folder.filename().string().c_str(), kWidth, kHeight, rounds);
    std::printf("  classic map          %8.2f ms\n", classic);
    std::printf("  studio map, flat     %8.2f ms\n", studio);
    std::printf("  studio map, tilted   %8.2f ms\n", studioTilted);
    std::printf("  studio, tenth view   %8.2f ms\n", culled);
    std::printf("  labels               %8.2f ms\n", labels);
    std::printf("  day and night        %8.2f ms\n", dayNight);
    std::printf("  night, tilted city   %8.2f ms\n", nightCity);
    std::printf("  night, globe         %8.2f ms\n", nightGlobe);
    std::printf("  twilight at a pole   %8.2f ms\n", nightPole);
    // With classic at 30 ms and pre-projected at 10 ms the ratio prints as 3.00; a zero raw time
    // prints 0 instead of dividing by it.
    std::printf("  pre-projected paths  %8.2f ms (classic / pre-projected = %.2f)\n", raw,
                raw > 0.0 ? classic / raw : 0.0);
    return 0;
}
