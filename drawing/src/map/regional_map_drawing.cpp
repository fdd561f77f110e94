/*
 * Draws a regional map into a graphics context, in either a classic or a studio style.
 * drawRegionalMap builds a Painter, which shares the scratch points, two path buffers and a drawn
 * counter across its passes. It returns early when the region's first record lies out of view,
 * then runs the passes in a fixed order inside save, clip and restore: the land and water base,
 * then either the classic layers or the studio landuse, areas, roads and raised buildings. Later
 * passes paint over earlier ones, so this order sets the stacking.
 */
#include "ql/regional_map_drawing.hpp"

#include <array>
#include <string_view>
#include <vector>

#include "map/detail_metrics.hpp"
#include "map/map_geometry.hpp"
#include "map/road_paint.hpp"
#include "map/studio_buildings.hpp"

namespace ql {

namespace {

using drawing::append;
using drawing::visible;

// Indices into map.layers. The drawing order comes from the layer tables in each pass, not from
// these values.
enum LayerIndex { kRoads = 0, kWater = 1, kParks = 2, kBuildings = 3 };

// One studio road's open lines, cased and filled rank by rank after all are collected.
struct Road {
    gfx::Path path;
    double width = 0.0;
    double alpha = 0.0;
};

// Holds only references to the context, map, projector, view and style, so these must outlive it;
// drawRegionalMap keeps it as a local.
struct Painter {
    Painter(gfx::Context& c, const RegionalMap& m, const Projector& p, const View& v,
            const RegionalStyle& st)
        : context(c), map(m), projector(p), view(v), style(st) {
        const drawing::DetailMetrics metrics = drawing::detailMetrics(p, v);
        s = metrics.s;
        q = metrics.q;
        // Widths scale with both output height and the style. widthScale is clamped to 0.1..30,
        // with NaN counting as 0.1. Example: s = 2 and widthScale 1.5 give w = 3.
        w = s * drawing::clampNaNLow(st.widthScale, 0.1, 30.0);
        // A perspective view that is not the globe moves buildings out of the flat fills and into
        // the raised drawing.
        tilt = !drawing::isGlobe(v) && p.perspective;
    }

    gfx::Context& context;
    const RegionalMap& map;
    const Projector& projector;
    const View& view;
    const RegionalStyle& style;
    double s = 1.0;
    double w = 1.0;
    double q = 0.0;
    bool tilt = false;
    // Counts records that added anything to a path; base may overwrite it with 1.
    int drawn = 0;
    std::vector<Point> scratch;
    // path holds the rings of the last fillRings call, which studioAreas strokes again as building
    // outlines.
    gfx::Path path;
    // Reused for each record's open lines.
    gfx::Path lines;

    // Fills the closed rings of the record; true when anything was added to the path.
    bool fillRings(const Dataset& data, const CountryRecord& record, bool limitCopies,
                   gfx::Rgba32 color) {
        // Cleared first because append only adds commands.
        path.clear();
        if (!append(path, data, record, projector, view, scratch, false, limitCopies)) {
            return false;
        }
        context.fillPath(path, color);
        return true;
    }

    void base();
    void classic();
    void studioLanduse();
    void studioAreas();
    void studioRoads();
};

bool hasAlpha(const Rgba& color) {
    return color.a > 0.0;
}

double classicLineFactor(std::string_view cls, bool waterLayer) {
    if (cls == "motorway" || cls == "trunk") return 2.8;
    if (cls == "primary" || cls == "secondary") return 2.0;
    if (cls == "footway" || cls == "path" || cls == "cycleway") return 0.65;
    return waterLayer ? 1.5 : 1.0;
}

void Painter::base() {
    const CountryRecord& region = map.origin.records.front();
    // A studio tile map with a land base fills only the region's own rings and skips the land
    // records. drawn is set to 1 rather than counted.
    if (style.studio && style.landBase && map.tileMap) {
        // SrcCopy replaces pixels instead of blending, so a translucent land or water colour is
        // written as given. SrcOver is restored for the passes that follow.
        context.setCompOp(gfx::CompOp::SrcCopy);
        if (fillRings(map.origin, region, true, toRgba32(style.landColor))) drawn = 1;
        context.setCompOp(gfx::CompOp::SrcOver);
        return;
    }
    // Without land records, the classic base draws nothing, not even the water.
    if (map.land.records.empty()) return;
    const bool limit = style.studio;
    context.setCompOp(gfx::CompOp::SrcCopy);
    // The region is filled with water first. Land records are then copied over it, so water shows
    // only where no land ring covers it. This water fill is not counted in drawn.
    if (style.water) fillRings(map.origin, region, limit, toRgba32(style.waterColor));
    const gfx::Rgba32 land = toRgba32(style.landColor);
    for (const CountryRecord& record : map.land.records) {
        if (!visible(record, projector, view, 2.0, limit)) continue;
        if (fillRings(map.land, record, limit, land)) ++drawn;
    }
    context.setCompOp(gfx::CompOp::SrcOver);
}

void Painter::classic() {
    struct Layer {
        int index;
        bool on;
        const Rgba* color;
    };
    // Parks, water, buildings, roads: each later layer paints over the earlier ones.
    const Layer layers[] = {{kParks, style.parks, &style.parkColor},
                            {kWater, style.water, &style.waterColor},
                            {kBuildings, style.buildings, &style.buildingColor},
                            {kRoads, style.roads, &style.roadColor}};
    // The margin grows the visibility test by the stroke width, so a line just outside the raster
    // still reaches it.
    const double margin = 3.0 * w + 2.0;
    for (const Layer& layer : layers) {
        if (!layer.on || !hasAlpha(*layer.color)) continue;
        const Dataset& data = map.layers[layer.index];
        const gfx::Rgba32 color = toRgba32(*layer.color);
        for (const CountryRecord& record : data.records) {
            if (!visible(record, projector, view, margin, false)) continue;
            const bool filled = fillRings(data, record, false, color);
            lines.clear();
            const bool stroked = append(lines, data, record, projector, view, scratch, true, false);
            if (stroked) {
                context.setStrokeWidth(
                    w * classicLineFactor(data.str(record.featureClass), layer.index == kWater));
                context.strokePath(lines, color);
            }
            if (filled || stroked) ++drawn;
        }
    }
}

void Painter::studioLanduse() {
    for (const CountryRecord& record : map.landuse.records) {
        if (!visible(record, projector, view, 2.0, true)) continue;
        const std::string_view cls = map.landuse.str(record.featureClass);
        const Rgba* color = nullptr;
        // Classes outside the two lists get no colour and are skipped.
        if (cls == "commercial" || cls == "residential" || cls == "industrial") {
            color = &style.builtUpColor;
        } else if (cls == "farmland" || cls == "farmyard" || cls == "meadow" || cls == "orchard" ||
                   cls == "vineyard") {
            color = &style.farmColor;
        }
        if (!color || !hasAlpha(*color)) continue;
        if (fillRings(map.landuse, record, true, toRgba32(*color))) ++drawn;
    }
}

void Painter::studioAreas() {
    struct Layer {
        int index;
        bool on;
        const Rgba* color;
        double lineWidth;
    };
    const Layer layers[] = {{kParks, style.parks, &style.parkColor, 0.8},
                            {kWater, style.water, &style.waterColor, 1.6},
                            {kBuildings, style.buildings && !tilt, &style.buildingColor, 0.8}};
    const double s2 = s * s;
    // 0 at q ≤ 0.14 and 1 at q ≥ 0.34; at q = 0.24, t is 0.5 and the fade is 0.5.
    const double zoomFade = drawing::smoothstep01((q - 0.14) / 0.2);
    for (const Layer& layer : layers) {
        if (!layer.on || !hasAlpha(*layer.color)) continue;
        const Dataset& data = map.layers[layer.index];
        for (const CountryRecord& record : data.records) {
            if (!visible(record, projector, view, 4.0 * s, true)) continue;
            double strength = 1.0;
            if (layer.index != kWater) {
                const double a = drawing::projectedArea(record, projector, view.centerLon);
                // Buildings fade in with both zoom and projected area, from 1.5·s² to 9·s² pixels.
                // Parks fade in from 0.7·s² to 5·s². Example: s = 1 and a park of 2.85 px² give t
                // = 0.5 and strength 0.5.
                strength = layer.index == kBuildings
                               ? zoomFade * drawing::smoothstep01((a - 1.5 * s2) / (7.5 * s2))
                               : drawing::smoothstep01((a - 0.7 * s2) / (4.3 * s2));
                // Written as a negated test so that a NaN strength is skipped as well.
                if (!(strength > 0.002)) continue;
            }
            const bool filled = fillRings(data, record, true, toRgba32(*layer.color, strength));
            // The outline reuses path left by fillRings, so it is drawn only when rings were
            // filled and only above q = 0.4.
            if (filled && layer.index == kBuildings && q > 0.4) {
                context.setStrokeWidth(0.55 * s);
                context.strokePath(path, toRgba32(style.outlineColor, strength * 0.6));
            }
            lines.clear();
            const bool stroked = append(lines, data, record, projector, view, scratch, true, true);
            if (stroked) {
                context.setStrokeWidth(layer.lineWidth * s);
                context.strokePath(lines, toRgba32(*layer.color, strength));
            }
            if (filled || stroked) ++drawn;
        }
    }
}

void Painter::studioRoads() {
    if (!style.roads || !hasAlpha(style.roadColor)) return;
    // widthScale 1.2 gives factor 1. NaN gives 0.1.
    const double factor = drawing::clampNaNLow(style.widthScale / 1.2, 0.1, 10.0);
    const Dataset& data = map.layers[kRoads];
    // One bucket per rank 0..6. Roads are collected first so that all casings of a rank go under
    // that rank's fills, and higher ranks paint over lower ones.
    std::array<std::vector<Road>, 7> ranks;
    for (const CountryRecord& record : data.records) {
        const drawing::RoadPaint paint = drawing::roadPaint(
            data.str(record.featureClass), drawing::isNamed(data, record), q, s, factor);
        // Rank −1 marks a class that roadPaint does not know.
        if (paint.rank < 0 || !(paint.alpha > 0.002)) continue;
        // The margin includes the road's own width.
        if (!visible(record, projector, view, paint.width + 3.0 * s, true)) continue;
        // Closed road rings are filled at once at 0.7 of the fade, so they sit under every road
        // stroke.
        const bool filled =
            fillRings(data, record, true, toRgba32(style.roadColor, paint.alpha * 0.7));
        Road road;
        const bool stroked = append(road.path, data, record, projector, view, scratch, true, true);
        if (stroked) {
            road.width = paint.width;
            road.alpha = paint.alpha;
            ranks[static_cast<std::size_t>(paint.rank)].push_back(std::move(road));
        }
        if (filled || stroked) ++drawn;
    }
    // Per-rank colour lift: paths are darkened and major roads lightened. Each channel is clamped
    // to 0..1 below.
    constexpr double kLift[7] = {-0.12, -0.03, -0.03, 0.04, 0.04, 0.10, 0.10};
    for (std::size_t rank = 0; rank < ranks.size(); ++rank) {
        // The casing is wider than the fill by 0.9·s for ranks 0–1 and 1.7·s above. Example: s = 1
        // and a rank 4 road 8 px wide give a 9.7 px casing, leaving a 0.85 px border on each side.
        const double casing = s * (rank < 2 ? 0.9 : 1.7);
        for (const Road& road : ranks[rank]) {
            context.setStrokeWidth(road.width + casing);
            context.strokePath(road.path, toRgba32(style.outlineColor, road.alpha));
        }
        Rgba fill = style.roadColor;
        fill.r = drawing::clampNaNLow(fill.r + kLift[rank], 0.0, 1.0);
        fill.g = drawing::clampNaNLow(fill.g + kLift[rank], 0.0, 1.0);
        fill.b = drawing::clampNaNLow(fill.b + kLift[rank], 0.0, 1.0);
        // Rank 0 fills are drawn at 75 % of their fade.
        const double rankAlpha = rank == 0 ? 0.75 : 1.0;
        for (const Road& road : ranks[rank]) {
            context.setStrokeWidth(road.width);
            context.strokePath(road.path, toRgba32(fill, rankAlpha * road.alpha));
        }
    }
}

}  // namespace

void drawRegionalMap(gfx::Context& context, const RegionalMap& map, const Projector& projector,
                     const View& view, const RegionalStyle& style, int* count) {
    // Zeroed first so that every early return reports 0.
    if (count) *count = 0;
    if (!map.loaded || map.origin.records.empty()) return;

    Painter painter(context, map, projector, view, style);

    // Raised buildings may reach into the raster from a region outside it.
    const bool raised = style.studio && style.buildings && painter.tilt;
    // Copies are limited only in the studio style. The margin matches the classic stroke margin.
    if (!raised && !visible(map.origin.records.front(), projector, view, 3.0 * painter.w + 2.0,
                            style.studio)) {
        return;
    }

    context.save();
    context.setCompOp(gfx::CompOp::SrcOver);
    // The restore at the end undoes this clip together with the comp op, caps and joins set by the
    // passes.
    context.clipToRect(0.0, 0.0, view.width, view.height);
    painter.base();
    if (!style.studio) {
        painter.classic();
    } else {
        painter.studioLanduse();
        // Round caps and joins are set only for the studio style, before its strokes.
        context.setStrokeCap(gfx::StrokeCap::Round);
        context.setStrokeJoin(gfx::StrokeJoin::Round);
        painter.studioAreas();
        painter.studioRoads();
        // Raised buildings come after the roads, so they stand over them.
        if (painter.tilt && style.buildings && hasAlpha(style.buildingColor)) {
            drawing::studioBuildings(context, map.layers[kBuildings], projector, view, style,
                                     painter.s, &painter.drawn);
        }
    }
    context.restore();
    if (count) *count = painter.drawn;
}

}  // namespace ql
