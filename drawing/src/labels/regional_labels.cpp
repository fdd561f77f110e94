/*
 * Draws place names and road names for a regional map onto a context without collisions.
 * drawRegionalLabels checks the map, style and font face, and derives a tile zoom from the pixel
 * scale. It then seeds a LabelWriter with the caller's reserved boxes and runs a Labeller. Places
 * are written before road names, so places claim space first, and a text already written as a
 * place is not repeated along a road. Labeller carries the shared writer, the set of texts already
 * written and the count reported back through count.
 */
#include "ql/regional_labels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gfx/text_shaping.hpp"
#include "labels/label_fade.hpp"
#include "labels/label_writer.hpp"
#include "labels/road_name_stretch.hpp"
#include "map/detail_metrics.hpp"
#include "map/map_geometry.hpp"
#include "map/road_paint.hpp"

namespace ql {

namespace {

using drawing::Candidate;
using drawing::smoothstep01;

// Indices into map.layers: the place points, and the road lines used when the roadnames dataset is
// empty.
constexpr std::size_t kPlaces = 4;
constexpr std::size_t kRoads = 0;

struct Labeller {
    Labeller(const RegionalMap& m, const Projector& p, const View& v, const RegionalLabelStyle& st,
             const gfx::FontFace& f, drawing::LabelWriter& w, const drawing::DetailMetrics& metrics,
             double tileZoom)
        : map(m),
          projector(p),
          view(v),
          style(st),
          face(f),
          writer(w),
          s(metrics.s),
          q(metrics.q),
          z(tileZoom),
          size(std::clamp(st.size, 0.5, 3.0)) {}

    const RegionalMap& map;
    const Projector& projector;
    const View& view;
    const RegionalLabelStyle& style;
    const gfx::FontFace& face;
    drawing::LabelWriter& writer;
    double s;
    double q;
    double z;
    double size;
    // Labels written so far, reported back through drawRegionalLabels' count.
    int written = 0;
    // Texts already written; each text is written at most once across places and road names.
    std::unordered_set<std::string> names;

    void places();
    void roadNames();
};

// Places in label order: tile maps by sort key (a non-finite key as 100), other maps by rank,
// highest first, a NaN rank last; equal keys keep dataset order.
std::vector<std::size_t> placeOrder(const Dataset& places, bool tileMap) {
    // Indices are sorted instead of records, so the dataset itself is left in place.
    std::vector<std::size_t> order(places.records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (tileMap) {
        const auto key = [&](std::size_t i) {
            const double k = places.records[i].sortKey;
            return std::isfinite(k) ? k : 100.0;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    } else {
        const auto key = [&](std::size_t i) {
            const double r = places.records[i].rank;
            // A NaN rank becomes -infinity, so it sorts last under the descending comparison.
            return std::isnan(r) ? -std::numeric_limits<double>::infinity() : r;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
    }
    return order;
}

void Labeller::places() {
    gfx::Font font;
    // The text height is 16 px on tile maps and 17 px on other maps, times the clamped style size
    // and s.
    const double h = size * s * (map.tileMap ? 16.0 : 17.0);
    if (!font.create(face, h)) return;
    const Dataset& data = map.layers[kPlaces];
    // On non-tile maps all places fade together with q: 0 at q = 0.06 and 1 at q = 0.18.
    const double flatFade = smoothstep01((q - 0.06) / 0.12);
    // If that fade is too faint on a non-tile map, no place could be written, so the loop is
    // skipped.
    if (!map.tileMap && !(flatFade > 0.002)) return;
    for (std::size_t index : placeOrder(data, map.tileMap)) {
        const CountryRecord& record = data.records[index];
        const char* text = drawing::labelText(data, record);
        const double fade =
            map.tileMap ? drawing::tileLabelFade(
                              record, z, drawing::placeMinZoom(data.str(record.featureClass)))
                        : flatFade;
        // Faint labels, empty texts and texts already written are skipped.
        if (!(fade > 0.002) || text[0] == '\0' || names.count(text)) continue;
        double x = 0.0;
        double y = 0.0;
        // The anchor longitude goes through unwrapLon against the view's centre before projection.
        // A point that fails to project is skipped.
        if (!projector.project(Projector::unwrapLon(record.anchorLon, view.centerLon),
                               record.anchorLat, x, y)) {
            continue;
        }
        // No label centred this near the edge can be written: spare the shaping.
        if (writer.nearEdge(x, y)) continue;
        const double width = gfx::measureText(font, text);
        if (writer.write(font, text, x, y, 0.0, width, h, style.placeColor, fade)) {
            names.insert(text);
            ++written;
        }
    }
}

double rankZoom(int rank) {
    // The zoom from which a road rank shows on tile maps. Ranks outside 0..6 are clamped, so rank
    // 9 uses 8.5.
    static constexpr double kZoom[7] = {16.0, 15.0, 13.0, 12.0, 11.0, 10.0, 8.5};
    return kZoom[std::clamp(rank, 0, 6)];
}

void Labeller::roadNames() {
    gfx::Font font;
    const double h = size * s * 12.5;
    if (!font.create(face, h)) return;
    // The dedicated road-name dataset is used when it has records; otherwise the road layer is
    // used.
    const Dataset& data = map.roadnames.records.empty() ? map.layers[kRoads] : map.roadnames;
    // On non-tile maps road names fade with q, from 0 at q = 0.28 to 1 at q = 0.60, and are
    // further scaled by the road's alpha.
    const double zoomFade = smoothstep01((q - 0.28) / 0.32);
    std::unordered_map<std::string, double> widths;
    std::map<std::string, Candidate> candidates;
    std::vector<Point> scratch;
    for (const CountryRecord& record : data.records) {
        const std::string text = drawing::labelText(data, record);
        if (text.empty() || names.count(text)) continue;
        if (!drawing::visible(record, projector, view, 30.0 * s, true)) continue;
        const drawing::RoadPaint paint =
            drawing::roadPaint(data.str(record.featureClass), true, q, s, 1.0);
        // Tile maps drop negative ranks. Other maps also drop rank 0 and any paint whose alpha is
        // below 0.15 (or NaN).
        if (map.tileMap ? paint.rank < 0 : (paint.rank < 1 || !(paint.alpha >= 0.15))) continue;
        const double fade = map.tileMap ? drawing::tileLabelFade(record, z, rankZoom(paint.rank))
                                        : zoomFade * paint.alpha;
        if (!(fade >= 0.05)) continue;
        // Each distinct text is measured only once, however many records share it.
        auto [it, fresh] = widths.try_emplace(text, 0.0);
        if (fresh) it->second = gfx::measureText(font, text);
        // longestStretch adds this longitude shift to every point of the road before projecting
        // it.
        const double shift = drawing::worldCopies(record, view, true).shift;
        Candidate best =
            drawing::longestStretch(data, record, projector, view, s, shift, it->second, scratch);
        best.fade = fade;
        best.rank = paint.rank;
        // operator[] default-constructs the entry the first time a text appears. After that, only
        // the longest stretch over all records with that text is kept.
        Candidate& kept = candidates[text];
        if (best.length > kept.length) kept = best;
    }
    std::vector<std::pair<const std::string*, const Candidate*>> order;
    for (const auto& [name, candidate] : candidates) order.emplace_back(&name, &candidate);
    // Higher rank comes first, then the longer stretch. Ties keep the std::map's key order,
    // because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.second->rank != b.second->rank) return a.second->rank > b.second->rank;
        return a.second->length > b.second->length;
    });
    for (const auto& [name, c] : order) {
        // A length that is not above 0 means no stretch was long enough for the text.
        if (!(c->length > 0.0) || names.count(*name)) continue;
        if (writer.write(font, *name, c->x, c->y, c->angle, widths[*name], h, style.roadNameColor,
                         c->fade)) {
            names.insert(*name);
            ++written;
        }
    }
}

// A reserved box needs finite, non-empty extents; any other box is ignored.
bool validReserved(const Box& b) {
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
           std::isfinite(b.maxY) && b.minX < b.maxX && b.minY < b.maxY;
}

}  // namespace

void drawRegionalLabels(gfx::Context& context, const RegionalMap& map, const Projector& projector,
                        const View& view, const RegionalLabelStyle& style,
                        const gfx::FontFace& face, int* count) {
    // The count is zeroed first, so every early return reports zero.
    if (count) *count = 0;
    if (!map.loaded || map.origin.records.empty() || face.empty()) return;
    if (!style.places && !style.roadNames) return;
    if (!std::isfinite(style.size) || !(style.opacity > 0.0) || !std::isfinite(style.opacity)) {
        return;
    }
    const drawing::DetailMetrics metrics = drawing::detailMetrics(projector, view);
    const double s = metrics.s;
    double z = 0.0;
    if (map.tileMap) {
        // Zoom 0 spans 360 degrees over 512·s pixels. A pixelsPerDegree of 512·s·4/360 gives arg =
        // 4, so z = 2.
        const double arg = projector.pixelsPerDegree * 360.0 / (512.0 * s);
        // An arg that is not positive or not finite leaves z at 0.
        if (arg > 0.0 && std::isfinite(arg)) z = std::log2(arg);
    }
    // Nothing is drawn unless the first origin record is visible within a 30·s margin.
    if (!drawing::visible(map.origin.records.front(), projector, view, 30.0 * s, true)) return;

    // Opacity is capped at 1; the check above has already required it to be positive and finite.
    drawing::LabelWriter writer(context, view, s, std::min(style.opacity, 1.0), style.haloColor);
    for (const Box& box : style.reservedBoxes) {
        if (validReserved(box)) writer.reserve(box);
    }
    context.save();
    context.setCompOp(gfx::CompOp::SrcOver);
    context.setStrokeJoin(gfx::StrokeJoin::Round);
    // Labels are clipped to the raster. The save and restore around this block keep the caller's
    // clip and compositing state.
    context.clipToRect(0.0, 0.0, view.width, view.height);
    Labeller labeller(map, projector, view, style, face, writer, metrics, z);
    if (style.places) labeller.places();
    if (style.roadNames) labeller.roadNames();
    context.restore();
    // Reports how many places and road names were actually written.
    if (count) *count = labeller.written;
}

}  // namespace ql
