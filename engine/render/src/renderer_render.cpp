/*
 * Renders one picture, possibly averaged from several sub-frames, and reads it back as RGBA
 * floats. Renderer::render takes the lock and runs renderLocked inside device->perform.
 * renderLocked first picks a sample count and shadow map size, makes sure targets and pipelines
 * exist, and uploads scene and route geometry. It then records a single command buffer: a shadow
 * pass from the centre frame; for each sub-frame a main pass (sky, surface layers, contact
 * shadows, buildings, trees, route, markers) plus, with two or more sub-frames, a weighted
 * accumulation pass; label cards over a blurred quarter-size copy; and a final composite into
 * output. Once the GPU has finished, timestamps are split into passTimes and output is copied into
 * the caller's buffer.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "card_layout.hpp"
#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/looks/colour_conversion.hpp"
#include "ql3d/looks/look.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/scene3d.hpp"
#include "ql3d/symbols/symbol_meshes.hpp"
#include "ql3d/vec3_ops.hpp"
#include "renderer_impl.hpp"

namespace ql3d {

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds divided by 1e6 give milliseconds; 2,500,000 ns becomes 2.5.
double msBetween(Clock::time_point a, Clock::time_point b) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) /
           1e6;
}

Float4 f4(double x, double y, double z, double w) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
            static_cast<float>(w)};
}

// Only r, g and b go through linear(); w passes through as given.
Float4 linearRgb(Colour c, double w) {
    const Colour l = linear(c);
    return f4(l.r, l.g, l.b, w);
}

// One layer draw's block: colours from the look (made linear, with the look's alpha).
DrawU drawBlock(Colour colour, Colour colour2, double lift, int kind, double extraPx,
                double minPx) {
    DrawU d;
    d.colour = linearRgb(colour, colour.a);
    d.colour2 = linearRgb(colour2, colour2.a);
    // x is the lift, y the draw kind (surfaceLayer reads it back to choose the program), z extraPx
    // and w minPx.
    d.params = f4(lift, kind, extraPx, minPx);
    return d;
}

// Everything the layer procedure needs besides the encoder.
struct LayerContext {
    const Scene3D* scene = nullptr;
    const FrameSettings* frame = nullptr;  // eye, fov, height, exaggeration, height scale
    const Mat4* cull = nullptr;            // null: no culling
    std::uint64_t* triangles = nullptr;    // null: no counting
    // The index buffer every drawRange of this context reads from.
    std::shared_ptr<gpu::Buffer> indices;
};

void drawRange(gpu::RenderCommandEncoder& enc, const LayerContext& c, std::uint32_t first,
               std::uint32_t count) {
    // drawLayer's loop calls this with a zero count before its first run exists; returning here
    // avoids an empty draw.
    if (count == 0) return;
    // The offset is in bytes, at four bytes per 32-bit index, so index 100 starts at byte 400.
    enc.drawIndexedPrimitives(gpu::PrimitiveType::Triangle, count, c.indices,
                              static_cast<std::size_t>(first) * 4u);
    // Only whole triangles are counted: count / 3.
    if (c.triangles) *c.triangles += count / 3;
}

// Distance from a point to a box, 0 inside.
double boxDistance(const Vec3& p, double x0, double x1, double y0, double y1, double z0,
                   double z1) {
    // Each axis gap is how far p lies below the low bound or above the high one, and 0 between
    // them. x = 12 against 0..10 gives dx = 2.
    const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
    const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
    const double dz = std::max({z0 - p.z, 0.0, p.z - z1});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool chunkVisible(const Chunk& ch, const LayerContext& c) {
    const FrameSettings& f = *c.frame;
    const double e = f.terrainExaggeration;
    const double h = f.buildingHeightScale;
    // The vertical band spans both the raw and the exaggerated heights, whichever reaches further,
    // plus 5 m of slack. Example: minZ −10 with e = 2 gives min(−20, −10) − 5 = −25. The top adds
    // the building height at a scale of at least 1.
    const double low = std::min(e * ch.minZ, static_cast<double>(ch.minZ)) - 5.0;
    const double high = std::max(e * ch.maxZ, static_cast<double>(ch.maxZ)) +
                        ch.top * std::max(h, 1.0) + 5.0;
    const double d = boxDistance(f.eye, ch.minX, ch.maxX, ch.minY, ch.maxY, low, high);
    // 50 m plus 8 pixels at that distance, for ribbons widened on screen.
    const double margin =
        50.0 + 8.0 * d * 2.0 * std::tan(f.fov / 2.0) / std::max(f.height, 1);
    // Only x and y grow by the margin. Example: d = 1000 m, fov 60°, height 1080 gives
    // 8·1000·1.1547/1080 ≈ 8.6, so the margin is about 58.6 m.
    const double xs[2] = {ch.minX - margin, ch.maxX + margin};
    const double ys[2] = {ch.minY - margin, ch.maxY + margin};
    const double zs[2] = {low, high};
    // Bit k set: every corner so far meets outside condition k.
    unsigned all = 0x1Fu;
    // The eight corners of the widened box go to clip space through the cull matrix. The chunk is
    // dropped only when every corner lies outside the same plane (left, right, bottom, top, or
    // behind the eye). A box whose corners fall outside different planes is kept.
    for (double x : xs)
        for (double y : ys)
            for (double z : zs) {
                const auto p = transformPoint(*c.cull, Vec3{x, y, z});
                unsigned out = 0;
                if (p[0] < -p[3]) out |= 1u;
                if (p[0] > p[3]) out |= 2u;
                if (p[1] < -p[3]) out |= 4u;
                if (p[1] > p[3]) out |= 8u;
                // A corner with w at or below zero lies at or behind the eye.
                if (p[3] <= 0.0) out |= 16u;
                all &= out;
            }
    return all == 0;
}

// One layer with one DrawU: a single draw, or the visible chunks merged into runs.
void drawLayer(gpu::RenderCommandEncoder& enc, const LayerContext& c, Layer layer,
               const DrawU& block) {
    const std::size_t li = layerIndex(layer);
    const LayerRange range = c.scene->ranges[li];
    if (range.count == 0) return;
    // The block goes to slot 2 of both stages; slot 1 holds the FrameU and buffer 0 the vertices.
    enc.setVertexBytes(&block, sizeof block, 2);
    enc.setFragmentBytes(&block, sizeof block, 2);
    const std::vector<Chunk>& chunks = c.scene->chunks[li];
    // Without a cull matrix, with culling switched off for the frame, or for a layer without
    // chunks, the whole range goes in a single draw.
    if (!c.cull || !c.frame->cullChunks || chunks.empty()) {
        drawRange(enc, c, range.first, range.count);
        return;
    }
    std::uint32_t runFirst = 0, runCount = 0;
    for (const Chunk& ch : chunks) {
        if (!chunkVisible(ch, c)) continue;
        // Visible chunks whose index ranges touch are merged. A run at 0 with 300 indices and a
        // visible chunk starting at 300 with 150 become one draw of 450. A hidden chunk between
        // them ends the run.
        if (runCount > 0 && ch.firstIndex == runFirst + runCount) {
            runCount += ch.indexCount;
            continue;
        }
        drawRange(enc, c, runFirst, runCount);
        runFirst = ch.firstIndex;
        runCount = ch.indexCount;
    }
    // Flushes the last run; if no chunk was visible the count is 0 and nothing is drawn.
    drawRange(enc, c, runFirst, runCount);
}

// Applies only the upper-left 3×3 of view, leaving out the translation; rotateBack applies its
// transpose.
Vec3 rotate(const Mat4& view, const Vec3& v) {
    return {view.at(0, 0) * v.x + view.at(0, 1) * v.y + view.at(0, 2) * v.z,
            view.at(1, 0) * v.x + view.at(1, 1) * v.y + view.at(1, 2) * v.z,
            view.at(2, 0) * v.x + view.at(2, 1) * v.y + view.at(2, 2) * v.z};
}

Vec3 rotateBack(const Mat4& view, const Vec3& v) {
    return {view.at(0, 0) * v.x + view.at(1, 0) * v.y + view.at(2, 0) * v.z,
            view.at(0, 1) * v.x + view.at(1, 1) * v.y + view.at(2, 1) * v.z,
            view.at(0, 2) * v.x + view.at(1, 2) * v.y + view.at(2, 2) * v.z};
}

// The world point that sub-frame `frame` shows where the centre shows p, at p's view depth:
// symbols stay put on screen during motion blur while the map moves under them.
Vec3 screenLocked(const FrameSettings& centre, const FrameSettings& frame, bool isCentre,
                  const Vec3& p) {
    if (isCentre) return p;
    const auto v4 = transformPoint(centre.view, p);
    const Vec3 v{v4[0], v4[1], v4[2]};
    // A point at or in front of the centre's eye (view z not negative) has no screen position to
    // keep, so it stays where it is.
    if (v.z >= -1e-6) return p;
    // The division by v.z and the multiplication cancel out, so x = v.x·c00/f00. With centre 1.8,
    // frame 1.6 and view x 10 this gives 11.25: the same screen x in the sub-frame at the same
    // depth.
    const double x = (centre.projection.at(0, 0) * v.x / v.z) * v.z / frame.projection.at(0, 0);
    const double y = (centre.projection.at(1, 1) * v.y / v.z) * v.z / frame.projection.at(1, 1);
    // t is the sub-frame view's translation; subtracting it and applying the transposed rotation
    // inverts view = R·world + t.
    const Vec3 t{frame.view.at(0, 3), frame.view.at(1, 3), frame.view.at(2, 3)};
    return rotateBack(frame.view, Vec3{x, y, v.z} - t);
}

// A model's bounding sphere in model units: the centre of its box and the farthest vertex.
struct ModelSphere {
    Vec3 centre;
    double radius = 0.0;
};

const ModelSphere& modelSphere(std::uint32_t model) {
    // Built on the first call, once, for models 0 to kSymbolPin. A model with no indices keeps
    // centre 0 and radius 0.
    static const std::array<ModelSphere, kSymbolPin + 1> spheres = [] {
        const SymbolMeshes& meshes = symbolMeshes();
        std::array<ModelSphere, kSymbolPin + 1> out{};
        for (std::size_t k = 0; k < out.size(); ++k) {
            const SymbolMeshes::Range r = meshes.ranges[k];
            if (r.count == 0) continue;
            Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
            const auto corner = [&](std::uint32_t i) {
                const Vertex& v = meshes.vertices[meshes.indices[i]];
                return Vec3{v.px, v.py, v.pz};
            };
            // The box covers every vertex the model's indices reach; a vertex that is used twice
            // changes nothing.
            for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
                const Vec3 p = corner(i);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
            // The centre is the middle of the box, not the mean of the vertices; the radius is the
            // farthest vertex from it.
            out[k].centre = (lo + hi) * 0.5;
            for (std::uint32_t i = r.first; i < r.first + r.count; ++i)
                out[k].radius = std::max(out[k].radius, length(corner(i) - out[k].centre));
        }
        return out;
    }();
    return spheres[model];
}

struct MarkerContext {
    const FrameSettings* centre = nullptr;
    const FrameSettings* frame = nullptr;
    bool isCentre = true;
    double scale = 1.0;  // height / 1080
    std::shared_ptr<gpu::Buffer> indices;
};

void drawMarker(gpu::RenderCommandEncoder& enc, const MarkerContext& c, std::uint32_t model,
                const Vec3& position, const Vec3& direction, double size) {
    const SymbolMeshes::Range range = symbolMeshes().ranges[model];
    if (range.count == 0) return;
    const FrameSettings& f = *c.frame;
    Vec3 forward = direction;
    if (model != kSymbolPlane) forward.z = 0.0;  // only the plane climbs or sinks
    // A direction that is nearly zero falls back to +y.
    forward = length(forward) < 1e-6 ? Vec3{0.0, 1.0, 0.0} : normalise(forward);
    // World up with its part along forward removed, so it stays perpendicular to forward. When
    // forward.z is 0, as for every model except the plane, it is exactly (0, 0, 1).
    Vec3 up = normalise(Vec3{0.0, 0.0, 1.0} - forward * forward.z);
    const Vec3 p = screenLocked(*c.centre, f, c.isCentre, position);
    if (!c.isCentre) {
        // In sub-frames the axes pass through the centre's view rotation and back through the
        // frame's, so the model keeps the orientation it has on the centre screen.
        forward = normalise(rotateBack(f.view, rotate(c.centre->view, forward)));
        up = normalise(rotateBack(f.view, rotate(c.centre->view, up)));
    }
    // Clamped at 1 m, so a model at the eye does not shrink to nothing.
    const double dist = std::max(length(p - f.eye), 1.0);
    // The world size of size·scale pixels at that distance. Size 20 at height 1080, 500 m away
    // with fov 60°: 20·500·1.1547/1080 ≈ 10.7 m per model unit.
    const double metresPerUnit = size * c.scale * dist * 2.0 * std::tan(f.fov / 2.0) /
                                 std::max(f.height, 1);
    // With side as model x, forward as y and up as z, the model's axes are complete.
    const Vec3 side = cross(forward, up);
    SymbolU u;
    u.origin = f4(p.x, p.y, p.z, metresPerUnit);
    u.axisX = f4(side.x, side.y, side.z, 0.0);
    u.axisY = f4(forward.x, forward.y, forward.z, 0.0);
    u.axisZ = f4(up.x, up.y, up.z, 0.0);
    // headColour and pinColour go in as given, without the linear() step that the look colours
    // get.
    u.accent = f4(f.headColour.r, f.headColour.g, f.headColour.b, 1.0);
    u.pin = f4(f.pinColour.r, f.pinColour.g, f.pinColour.b, 1.0);
    // The depth band spans the model's own depth, in metres at its drawn size: a smaller band
    // saturates and leaves the draw order to decide which face is in front.
    const ModelSphere& sphere = modelSphere(model);
    const Vec3 centre = p + (side * sphere.centre.x + forward * sphere.centre.y +
                             up * sphere.centre.z) * metresPerUnit;
    // x is the distance from the eye to the sphere centre, y the radius in metres.
    u.depth = f4(length(centre - f.eye), sphere.radius * metresPerUnit, 0.0, 0.0);
    enc.setVertexBytes(&u, sizeof u, 3);
    enc.setFragmentBytes(&u, sizeof u, 3);
    enc.drawIndexedPrimitives(gpu::PrimitiveType::Triangle, range.count, c.indices,
                              static_cast<std::size_t>(range.first) * 4u);
}

// The surface program of a draw kind: the one without the shadow lookup when shadows are off
// or the kind never shows them; the Lambert floor when the benchmark asks for it.
const std::shared_ptr<gpu::RenderPipelineState>& surfaceProgram(const Pipelines& pl, int kind,
                                                                bool shadows, bool lambertFloor) {
    // The Lambert floor replaces every kind and ignores the shadow setting.
    if (lambertFloor) return pl.lambert;
    const auto& variants = pl.surface[static_cast<std::size_t>(kind)];
    // The shadowed variant is used only when shadows are on and the kind has one; the base plane,
    // with only [2][0], falls back.
    return shadows && variants[1] ? variants[1] : variants[0];
}

// Sub-frame i's share of the average of n. The accumulation target holds half floats, where n
// weights of 1/n need not add up to 1: an opaque picture would come out slightly transparent.
// Whole multiples of 2^-11, spread as evenly as they go, add up to exactly 1 there, since every
// partial sum is itself a half float; for n a power of two they are 1/n.
double subframeWeight(std::size_t i, std::size_t n) {
    // Integer division spreads the units. For n = 3: i = 0 gives 682, i = 1 gives 1365 − 682 =
    // 683, i = 2 gives 2048 − 1365 = 683; the sum is 2048, exactly 1. For n = 4 each weight is
    // 512/2048 = 0.25.
    constexpr std::size_t kUnits = 2048;
    return static_cast<double>(kUnits * (i + 1) / n - kUnits * i / n) / kUnits;
}

// A card to draw: its LabelU, the texture of its text, and its box from layoutCards.
struct Card {
    LabelU block;
    std::shared_ptr<gpu::Texture> text;
    CardBounds bounds;
};

gpu::RenderPassDescriptor screenPass(const std::shared_ptr<gpu::Texture>& target,
                                     gpu::LoadAction load) {
    // One colour attachment, always stored, cleared to transparent black when load is Clear; there
    // is no depth attachment.
    gpu::RenderPassDescriptor pass;
    pass.colourAttachment0.texture = target;
    pass.colourAttachment0.loadAction = load;
    pass.colourAttachment0.storeAction = gpu::StoreAction::Store;
    pass.colourAttachment0.clearColour = {0.0, 0.0, 0.0, 0.0};
    return pass;
}

}  // namespace

bool Renderer::render(const Scene3D& scene, const RouteData* route,
                      const std::vector<FrameSettings>& frames, float* out, unsigned rowFloats,
                      RenderTimings* timings, std::string* message) {
    std::string localMessage;
    // message is optional; errors go to a local string when it is null.
    if (!message) message = &localMessage;
    // renderLocked reads frames.front(), so at least one frame and a buffer are required.
    if (!out || frames.empty()) {
        *message = "Nichts zu rendern";
        return false;
    }
    Impl& m = *impl_;
    // The lock serialises renders, since targets, caches and passTimes in Impl are shared.
    std::lock_guard lock(m.mutex);
    const auto start = Clock::now();
    RenderTimings t;
    bool ok = false;
    // The result comes out through ok, which the lambda sets.
    m.device->perform([&] { ok = m.renderLocked(scene, route, frames, out, rowFloats, &t, message); });
    if (!ok) return false;
    // totalMs is measured after perform returns and covers the whole render including readback;
    // timings are only written on success.
    t.totalMs = msBetween(start, Clock::now());
    if (timings) *timings = t;
    return true;
}

bool Renderer::Impl::renderLocked(const Scene3D& scene, const RouteData* route,
                                  const std::vector<FrameSettings>& frames, float* out,
                                  unsigned rowFloats, RenderTimings* timings,
                                  std::string* message) {
    const FrameSettings& first = frames.front();
    const std::int32_t width = first.width;
    const std::int32_t height = first.height;
    // Each side must lie in 1..16384, and a row must hold four floats per pixel (width 1920 needs
    // at least 7680). The product is taken in 64 bits, so 4·width cannot overflow.
    if (width < 1 || width > 16384 || height < 1 || height > 16384 ||
        static_cast<std::uint64_t>(rowFloats) < 4u * static_cast<std::uint64_t>(width)) {
        *message = "Ungueltige Bildgroesse";
        return false;
    }
    const std::size_t n = frames.size();
    // The middle sub-frame: n = 5 gives 2, n = 4 gives 2, n = 1 gives 0.
    const std::size_t centreIndex = n / 2;
    const FrameSettings& centre = frames[centreIndex];

    // Final renders ask for 4 samples and previews for 2. If that count is unsupported, 4 is
    // tried, then 1.
    std::int32_t samples = first.final ? 4 : 2;
    if (!device->supportsTextureSampleCount(samples))
        samples = device->supportsTextureSampleCount(4) ? 4 : 1;
    const std::int32_t mapSize = first.final ? 4096 : 2048;

    // The accumulation target is only needed when there is more than one sub-frame.
    if (!ensureTargets(width, height, samples, mapSize, n > 1, message)) return false;
    Pipelines* scenePipelines = pipelinesFor(samples, message);
    if (!scenePipelines) return false;
    const Pipelines& pl = *scenePipelines;

    // The first upload is timed and creates the scene's entry.
    if (!upload(scene.geometryId, scene.vertices, scene.indices, &timings->uploadMs)) {
        *message = "Szenenpuffer konnten nicht angelegt werden";
        return false;
    }
    const GpuGeometry* routeGeometry = nullptr;
    // The first frame's routeShown decides the upload; each sub-frame's own routeShown decides
    // whether the route is drawn.
    if (route && first.routeShown) {
        // Without a package the route gets no terrain slope.
        const Terrain* terrain = scene.package ? &scene.package->terrain : nullptr;
        routeGeometry = uploadRoute(*route, terrain, &timings->uploadMs);
    }
    // The scene's entry is looked up again after the route upload, which goes through the same
    // cache of kGeometryCacheSize entries. It is uploaded anew if it is missing.
    GpuGeometry* sceneGeometry = upload(scene.geometryId, scene.vertices, scene.indices, nullptr);
    if (!sceneGeometry) {
        *message = "Szenenpuffer konnten nicht angelegt werden";
        return false;
    }

    const Look& look = lookFor(first.look);
    std::unique_ptr<gpu::CommandBuffer> commands = queue->commandBuffer();
    // GPU time marks after each pass, with the field of passTimes they close.
    std::vector<std::pair<double PassTimes::*, std::size_t>> marks;
    // startMark opens the first interval. Each mark closes the interval since the previous one and
    // names the field it is added to.
    const std::size_t startMark = commands->addTimestamp();
    const auto mark = [&](double PassTimes::*field) {
        marks.emplace_back(field, commands->addTimestamp());
    };

    Mat4 sunMatrix;
    double texel = 0.0;
    // The centre's block also gives the sun matrix that the shadow pass culls with.
    const FrameU centreU = frameUniforms(centre, scene, &sunMatrix, &texel, mapSize);

    // Shadow map, once for all sub-frames, from the centre.
    if (centre.shadows) {
        // A depth-only pass, cleared to 1.0, unlike the main pass's 0.0.
        gpu::RenderPassDescriptor pass;
        pass.depthAttachment.texture = shadowMap;
        pass.depthAttachment.loadAction = gpu::LoadAction::Clear;
        pass.depthAttachment.storeAction = gpu::StoreAction::Store;
        pass.depthAttachment.clearDepth = 1.0;
        auto enc = commands->renderCommandEncoder(pass);
        enc->setRenderPipelineState(shadowPipeline);
        enc->setDepthStencilState(depthShadow);
        enc->setVertexBuffer(sceneGeometry->vertices, 0, 0);
        enc->setVertexBytes(&centreU, sizeof centreU, 1);
        // Culls with the sun's matrix when chunk culling is on; no triangles are counted.
        LayerContext lc{&scene, &centre, centre.cullChunks ? &sunMatrix : nullptr, nullptr,
                        sceneGeometry->indices};
        // Only terrain, buildings and trees are drawn into the map.
        if (centre.terrainShow)
            drawLayer(*enc, lc, Layer::Terrain, drawBlock(look.ground, look.ground, 0, kDrawTerrain, 0, 0));
        if (centre.buildingsShow)
            drawLayer(*enc, lc, Layer::Buildings,
                      drawBlock(look.buildingWall, look.buildingRoof, 0, kDrawBuilding, 0, 0));
        if (centre.treesShow)
            drawLayer(*enc, lc, Layer::Trees,
                      drawBlock(look.treeCrown, look.treeCrown, 0, kDrawTreeCrown, 0, 0));
        enc->endEncoding();
        mark(&PassTimes::shadow);
    }

    // The first sub-frame's block; the final pass reads it.
    FrameU firstU{};
    for (std::size_t i = 0; i < n; ++i) {
        const FrameSettings& f = frames[i];
        const bool isCentre = i == centreIndex;
        FrameU u = frameUniforms(f, scene, nullptr, nullptr, mapSize);
        // Every sub-frame uses the centre's single shadow map, so its sun matrix and shadow flags
        // replace the sub-frame's own.
        u.shadowViewProj = centreU.shadowViewProj;
        u.shadow = centreU.shadow;
        if (i == 0) firstU = u;
        // s is 1 at 1080 lines and 2 at 2160.
        const double s = static_cast<double>(height) / 1080.0;

        gpu::RenderPassDescriptor pass;
        // With MSAA the pass draws into msaaColour and resolves into resolve; at 1 sample it draws
        // straight into resolve. Either way resolve ends up holding the sub-frame.
        if (samples >= 2) {
            pass.colourAttachment0.texture = msaaColour;
            pass.colourAttachment0.resolveTexture = resolve;
            pass.colourAttachment0.storeAction = gpu::StoreAction::MultisampleResolve;
        } else {
            pass.colourAttachment0.texture = resolve;
            pass.colourAttachment0.storeAction = gpu::StoreAction::Store;
        }
        pass.colourAttachment0.loadAction = gpu::LoadAction::Clear;
        pass.colourAttachment0.clearColour = {0.0, 0.0, 0.0, 0.0};
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = gpu::LoadAction::Clear;
        pass.depthAttachment.storeAction = gpu::StoreAction::DontCare;
        pass.depthAttachment.clearDepth = 0.0;  // reverse depth: greater is nearer
        // The stencil shares the depth texture and is cleared to 0 for each sub-frame; depthBehind
        // uses it to let each sample blend only once.
        pass.stencilAttachment.texture = depth;
        pass.stencilAttachment.loadAction = gpu::LoadAction::Clear;
        pass.stencilAttachment.storeAction = gpu::StoreAction::DontCare;
        pass.stencilAttachment.clearStencil = 0;
        auto enc = commands->renderCommandEncoder(pass);
        enc->setVertexBytes(&u, sizeof u, 1);
        enc->setFragmentBytes(&u, sizeof u, 1);

        // The sky goes first, as three vertices with no vertex buffer, under depthAlways.
        enc->setRenderPipelineState(pl.sky);
        enc->setDepthStencilState(depthAlways);
        enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);

        enc->setDepthStencilState(depthMain);
        enc->setVertexBuffer(sceneGeometry->vertices, 0, 0);
        enc->setFragmentTexture(shadowMap, 0);
        enc->setFragmentSamplerState(shadowSampler, 0);
        LayerContext lc{&scene, &f, &f.viewProj, isCentre ? &timings->triangles : nullptr,
                        sceneGeometry->indices};
        // Each layer with the surface program of its kind; the shadow lookup only where its
        // result shows.
        const gpu::RenderPipelineState* bound = nullptr;
        // Reads the kind from params.y and rebinds the program only when it changes. It follows
        // centre.shadows, which matches the shared map.
        const auto surfaceLayer = [&](Layer layer, const DrawU& block) {
            const auto& state =
                surfaceProgram(pl, static_cast<int>(block.params.y), centre.shadows, lambertFloor);
            if (state.get() != bound) enc->setRenderPipelineState(state);
            bound = state.get();
            drawLayer(*enc, lc, layer, block);
        };
        // An opaque picture gets the base plane and always the terrain; a transparent one gets
        // terrain only when terrainShow is set.
        if (!f.transparent)
            surfaceLayer(Layer::Base, drawBlock(look.ground, look.ground, -0.5, kDrawBasePlane, 0, 0));
        if (f.terrainShow || !f.transparent)
            surfaceLayer(Layer::Terrain, drawBlock(look.ground, look.ground, 0, kDrawTerrain, 0, 0));
        // Landuse is always drawn. Each later layer gets a larger lift: 0.08, 0.16, 0.24, 0.32,
        // 0.36, 0.40, 0.48, and 0.56 for contact shadows.
        surfaceLayer(Layer::Landuse, drawBlock(look.landuse, look.landuse, 0.08, kDrawArea, 0, 0));
        if (f.parksShow)
            surfaceLayer(Layer::Green, drawBlock(look.green, look.green, 0.16, kDrawArea, 0, 0));
        if (f.waterShow)
            surfaceLayer(Layer::Water, drawBlock(look.water, look.water, 0.24, kDrawWater, 0, 0));
        if (f.roadsShow) {
            surfaceLayer(Layer::Paths, drawBlock(look.path, look.path, 0.32, kDrawRoad, 0, 0.35));
            surfaceLayer(Layer::Rails, drawBlock(look.rail, look.rail, 0.36, kDrawRoad, 0, 0.9));
            // Streets are drawn twice: first the casing with 0.9 extra pixels, then the minor and
            // major fill at a higher lift.
            surfaceLayer(Layer::Streets,
                         drawBlock(look.streetCasing, look.streetCasing, 0.40, kDrawRoad, 0.9, 0.6));
            surfaceLayer(Layer::Streets,
                         drawBlock(look.streetMinor, look.streetMajor, 0.48, kDrawRoad, 0, 0.6));
        }
        // Contact shadows need buildings shown, a positive aoStrength and a look that has them.
        // They are drawn under depthTest, then depthMain is restored; bound is updated so the next
        // surfaceLayer rebinds.
        if (f.buildingsShow && f.aoStrength > 0.0 && look.contactShadow > 0.0f) {
            enc->setRenderPipelineState(pl.contact);
            bound = pl.contact.get();
            enc->setDepthStencilState(depthTest);
            drawLayer(*enc, lc, Layer::Contact,
                      drawBlock(look.ground, look.ground, 0.56, kDrawContactShadow, 0, 0));
            enc->setDepthStencilState(depthMain);
        }
        if (f.buildingsShow)
            surfaceLayer(Layer::Buildings,
                         drawBlock(look.buildingWall, look.buildingRoof, 0, kDrawBuilding, 0, 0));
        if (f.treesShow)
            surfaceLayer(Layer::Trees,
                         drawBlock(look.treeCrown, look.treeCrown, 0, kDrawTreeCrown, 0, 0));

        // The route replaces vertex buffer 0; the scene layers are already drawn by then.
        if (routeGeometry && f.routeShown) {
            enc->setRenderPipelineState(pl.route);
            enc->setVertexBuffer(routeGeometry->vertices, 0, 0);
            enc->setDepthStencilState(depthTest);
            DrawU d;
            d.colour = linearRgb(look.route, 1.0);
            d.colour2 = linearRgb(look.route, look.route.a);
            // x is 0.9 and the rest 0 for the visible pass; the hidden pass below sets y to 1 and
            // z for each draw.
            d.params = f4(0.9, 0, 0, 0);
            const std::size_t count = routeGeometry->indexCount;
            enc->setVertexBytes(&d, sizeof d, 2);
            enc->setFragmentBytes(&d, sizeof d, 2);
            enc->drawIndexedPrimitives(gpu::PrimitiveType::Triangle, count, routeGeometry->indices, 0);
            if (f.routeXray) {
                // The hidden part, faint, where buildings or terrain cover the route: one even
                // layer, as the stencil lets each sample blend once. The line's full middle
                // goes first, so that where the smoothed rim of one segment lies over another
                // segment, that segment's middle takes the sample; the rims fill what is left.
                d.colour.w = 0.4f;
                d.params.y = 1.0f;
                enc->setDepthStencilState(depthBehind);
                for (const float middleOnly : {1.0f, 0.0f}) {
                    d.params.z = middleOnly;
                    enc->setVertexBytes(&d, sizeof d, 2);
                    enc->setFragmentBytes(&d, sizeof d, 2);
                    enc->drawIndexedPrimitives(gpu::PrimitiveType::Triangle, count,
                                               routeGeometry->indices, 0);
                }
            }
        }

        // The flat dot sprite is only drawn for routeSymbol 0. It is screen-locked to the centre's
        // head position, with a square of 3.1·r. Symbol size 8 at 2160 lines gives r = 16 and a
        // 49.6-pixel square.
        if (f.routeDot && f.routeSymbol == 0) {
            const double r = f.symbolSize * s;
            SpriteU sp;
            const Vec3 anchor = screenLocked(centre, f, isCentre, centre.headPosition);
            sp.anchor = f4(anchor.x, anchor.y, anchor.z, 0.0);
            sp.colour = f4(f.headColour.r, f.headColour.g, f.headColour.b, 1.0);
            sp.geom = f4(3.1 * r, 3.1 * r, 0.0, 0.0);
            sp.extra = f4(r, centre.headScreenDir[0], centre.headScreenDir[1], 0.0);
            enc->setRenderPipelineState(pl.sprite);
            enc->setDepthStencilState(depthAlways);
            enc->setVertexBytes(&sp, sizeof sp, 3);
            enc->setFragmentBytes(&sp, sizeof sp, 3);
            enc->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
        }

        if (f.routeDot || f.routePin) {
            // The symbol meshes are uploaded once and kept in Impl. If a buffer cannot be made,
            // the markers are skipped and the upload is tried again on the next sub-frame.
            if (!symbolVertices || !symbolIndices) {
                const SymbolMeshes& meshes = symbolMeshes();
                symbolVertices = device->newBuffer(meshes.vertices.data(),
                                                   meshes.vertices.size() * sizeof(Vertex));
                symbolIndices = device->newBuffer(meshes.indices.data(),
                                                  meshes.indices.size() * sizeof(std::uint32_t));
            }
            if (symbolVertices && symbolIndices) {
                enc->setRenderPipelineState(pl.symbol);
                enc->setDepthStencilState(depthMain);
                enc->setVertexBuffer(symbolVertices, 0, 0);
                MarkerContext mc{&centre, &f, isCentre, s, symbolIndices};
                // The pin sits 1 m below the pin position, faces +y and has size 20.
                if (f.routePin)
                    drawMarker(*enc, mc, kSymbolPin, centre.pinPosition - Vec3{0.0, 0.0, 1.0},
                               Vec3{0.0, 1.0, 0.0}, 20.0);
                if (f.routeDot) {
                    // routeSymbol is clamped to 0..4, so it always indexes kSizes.
                    static constexpr double kSizes[5] = {1.0, 1.15, 1.3, 1.3, 1.45};
                    const std::uint32_t k =
                        static_cast<std::uint32_t>(std::clamp(f.routeSymbol, 0, 4));
                    // The plane sits at the head position; the other models sit 1 m lower.
                    const Vec3 at = k == kSymbolPlane ? centre.headPosition
                                                      : centre.headPosition - Vec3{0.0, 0.0, 1.0};
                    drawMarker(*enc, mc, k, at, centre.headDirection, f.symbolSize * kSizes[k]);
                }
            }
        }
        enc->endEncoding();
        mark(&PassTimes::main);

        // The first sub-frame clears the accumulation target; later ones load it and add their
        // weighted share.
        if (n >= 2) {
            auto acc = commands->renderCommandEncoder(
                screenPass(accumulation, i == 0 ? gpu::LoadAction::Clear : gpu::LoadAction::Load));
            const Float4 weight = f4(subframeWeight(i, n), 0, 0, 0);
            acc->setRenderPipelineState(accumulatePipeline);
            acc->setFragmentBytes(&weight, sizeof weight, 0);
            acc->setFragmentTexture(resolve, 0);
            acc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
            acc->endEncoding();
            mark(&PassTimes::accumulation);
        }
    }
    // With a single sub-frame, resolve already holds the finished picture.
    const std::shared_ptr<gpu::Texture>& sceneColour = n >= 2 ? accumulation : resolve;

    // Labels on frosted glass over a blurred quarter-size copy of the picture.
    std::vector<Card> cards;
    if (!centre.labels.empty() && ensureUiTargets(message)) {
        const auto blurPass = [&](const std::shared_ptr<gpu::RenderPipelineState>& pipeline,
                                  const std::shared_ptr<gpu::Texture>& from,
                                  const std::shared_ptr<gpu::Texture>& to, const Float4* dir) {
            auto enc = commands->renderCommandEncoder(screenPass(to, gpu::LoadAction::DontCare));
            enc->setRenderPipelineState(pipeline);
            if (dir) enc->setFragmentBytes(dir, sizeof *dir, 0);
            enc->setFragmentTexture(from, 0);
            enc->setFragmentSamplerState(linearSampler, 0);
            enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
            enc->endEncoding();
        };
        const Float4 across = f4(1, 0, 0, 0), down = f4(0, 1, 0, 0);
        // Downsample into A, blur across into B, then blur down back into A, which the label pass
        // samples.
        blurPass(downsamplePipeline, sceneColour, uiQuarterA, nullptr);
        blurPass(blurPipeline, uiQuarterA, uiQuarterB, &across);
        blurPass(blurPipeline, uiQuarterB, uiQuarterA, &down);

        const double s = static_cast<double>(height) / 1080.0;
        // The label size scaled to the picture: 24 at 2160 lines gives 48 px.
        const double px = s * centre.labelSize;
        std::vector<std::shared_ptr<gpu::Texture>> texts(centre.labels.size());
        std::vector<CardRequest> requests;
        for (std::size_t i = 0; i < centre.labels.size(); ++i) {
            // A label without an image or texture is skipped. texts is indexed by label, so
            // layoutCards results map back to their textures.
            const auto image = cardImages.image(centre, centre.labels[i], px);
            if (!image) continue;
            auto text = texture(gpu::PixelFormat::RGBA8Unorm, image->width, image->height, 1,
                                gpu::StorageMode::Shared, gpu::TextureUsageShaderRead);
            if (!text) continue;
            text->replaceRegion(0, 0, image->width, image->height, image->rgba.data(),
                                static_cast<std::size_t>(image->width) * 4);
            texts[i] = std::move(text);
            requests.push_back({i, image->width, image->height});
        }
        // The frames around lay themselves out with the cards of stations labelled only there,
        // and each at its own label size.
        const CardMeasure measure = [&](const FrameSettings::Label& label, double size, int* w,
                                        int* h) {
            return cardImages.size(centre, label, size, w, h);
        };
        // Each placed card takes its label's texture by move.
        for (PlacedCard& p : layoutCards(centre, requests, measure)) {
            cards.push_back({p.block, std::move(texts[p.label]), p.bounds});
        }
        // Called after all of this render's image and size calls.
        cardImages.endRender();
        auto enc = commands->renderCommandEncoder(screenPass(uiLayer, gpu::LoadAction::Clear));
        enc->setRenderPipelineState(labelPipeline);
        enc->setFragmentTexture(uiQuarterA, 0);
        enc->setFragmentSamplerState(linearSampler, 0);
        // Each card is one four-vertex strip, with its block in slot 0 of both stages and its text
        // in texture 1.
        for (const Card& card : cards) {
            enc->setVertexBytes(&card.block, sizeof card.block, 0);
            enc->setFragmentBytes(&card.block, sizeof card.block, 0);
            enc->setFragmentTexture(card.text, 1);
            enc->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
        }
        enc->endEncoding();
        mark(&PassTimes::labels);
        timings->labels = static_cast<std::int32_t>(cards.size());
    }

    {
        auto enc = commands->renderCommandEncoder(screenPass(output, gpu::LoadAction::DontCare));
        enc->setRenderPipelineState(finalPipeline);
        enc->setFragmentTexture(sceneColour, 0);
        // Without cards, slot 1 still gets a texture; uiOn 0 tells the shader to ignore it.
        enc->setFragmentTexture(cards.empty() ? sceneColour : uiLayer, 1);
        const Float4 uiOn = f4(cards.empty() ? 0.0 : 1.0, 0, 0, 0);
        const Float4 vignette =
            f4(centre.vignetteStrength, centre.vignetteRadius, centre.vignetteSoftness, 0.0);
        // The first sub-frame's block, with its viewport and exposure.
        enc->setFragmentBytes(&firstU, sizeof firstU, 1);
        enc->setFragmentBytes(&uiOn, sizeof uiOn, 2);
        enc->setFragmentBytes(&vignette, sizeof vignette, 3);
        enc->drawPrimitives(gpu::PrimitiveType::Triangle, 0, 3);
        enc->endEncoding();
        mark(&PassTimes::final);
    }
    cards.clear();

    // The render waits for the GPU, as readback follows.
    commands->commit();
    commands->waitUntilCompleted();
    if (commands->status() != gpu::CommandBufferStatus::Completed) {
        const std::string what = commands->errorDescription();
        *message = "GPU-Fehler: " + (what.empty() ? std::string("unbekannt") : what);
        return false;
    }
    // The command buffer's start and end times in seconds, converted to milliseconds.
    timings->gpuMs = (commands->gpuEndTime() - commands->gpuStartTime()) * 1000.0;
    passTimes = PassTimes{};
    // Each interval is added to the field its mark names, so main and accumulation add up over all
    // sub-frames.
    double previous = commands->timestamp(startMark);
    for (const auto& [field, index] : marks) {
        const double at = commands->timestamp(index);
        passTimes.*field += (at - previous) * 1000.0;
        previous = at;
    }
    const auto readStart = Clock::now();
    // Copies width×height pixels into out with a row stride of rowFloats·4 bytes.
    output->getBytes(out, static_cast<std::size_t>(rowFloats) * 4u, 0, 0, width, height);
    timings->readbackMs = msBetween(readStart, Clock::now());
    timings->subframes = static_cast<std::int32_t>(n);
    timings->samples = samples;
    // Reports Impl's shadowSize, as last set when the targets were made.
    timings->shadowSize = shadowSize;
    return true;
}

}  // namespace ql3d
