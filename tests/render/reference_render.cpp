/*
 * Renders a reference picture on the CPU to check the GPU image against. placeScene turns the
 * scene's terrain, green, water, building and tree ranges into triangles placed and coloured as
 * the renderer draws them. referencePixels shoots a ray per pixel through them with trace, shades
 * the nearest hit with surfaceColour and a sun-ray shadow from sunLit, and keeps only pixels where
 * 25 sub-rays and the surrounding shadow agree, paired with the rendered value.
 */
#include "reference_render.hpp"

#include <algorithm>
#include <cmath>

#include "ql3d/vec3_ops.hpp"

namespace qltest {

using ql3d::Layer;
using ql3d::Vec3;

namespace {

// One opaque layer's drawing parameters: shading kind, height added to every vertex, two hex
// colours, and whether it blocks the sun.
struct LayerLook {
    Layer layer;
    int kind;
    double lift;
    unsigned colour;
    unsigned colour2;
    bool castsShadow;
};

// The opaque layers the reference knows (terrain first: it is drawn first and the green
// areas and water lie on it), with kind, lift and colours as the renderer draws them.
constexpr LayerLook kLayers[] = {
    {Layer::Terrain, 1, 0.0, HellLook::ground, HellLook::ground, true},
    {Layer::Green, 0, 0.16, HellLook::green, HellLook::green, false},
    {Layer::Water, 5, 0.24, HellLook::water, HellLook::water, false},
    {Layer::Buildings, 4, 0.0, HellLook::buildingWall, HellLook::buildingRoof, true},
    {Layer::Trees, 6, 0.0, HellLook::treeCrown, HellLook::treeCrown, true},
};

struct Trace {
    const ReferenceTriangle* tri = nullptr;
    double t = 0.0;
    double b[3] = {};
};

// Nearest hit along the ray over all triangles, or only over shadow casters when shadowCasters is
// set; an equal distance keeps the earlier triangle.
std::optional<Trace> trace(const std::vector<ReferenceTriangle>& scene, const Vec3& from,
                           const Vec3& dir, bool shadowCasters) {
    std::optional<Trace> best;
    for (const ReferenceTriangle& tri : scene) {
        if (shadowCasters && !tri.castsShadow) continue;
        RayHit h;
        if (!rayTriangle(from, dir, tri.p[0], tri.p[1], tri.p[2], &h)) continue;
        if (best && h.t >= best->t) continue;
        // Barycentric weights of the three corners, the first being 1 - b1 - b2.
        best = Trace{&tri, h.t, {1.0 - h.b1 - h.b2, h.b1, h.b2}};
    }
    return best;
}

// 1 when nothing of the shadow casters lies between the point and the sun.
double sunLit(const std::vector<ReferenceTriangle>& scene, const ql3d::FrameSettings& f,
              const Vec3& world, const Vec3& n) {
    if (!f.shadows) return 1.0;
    // Starting 0.02 along the normal keeps the ray off the surface it leaves; any caster hit means
    // full shadow.
    return trace(scene, world + n * 0.02, f.sunDir, true) ? 0.0 : 1.0;
}

SurfacePoint pointOf(const Trace& h, const Vec3& from, const Vec3& dir) {
    const ReferenceTriangle& tri = *h.tri;
    SurfacePoint p;
    p.kind = tri.kind;
    p.world = from + dir * h.t;
    Vec3 n{};
    for (int k = 0; k < 3; ++k) {
        // Normal, height above ground and v are blended with the hit's barycentric weights; the
        // normal is renormalised afterwards.
        n = n + tri.n[k] * h.b[k];
        p.hag += tri.hag[k] * h.b[k];
        p.v += tri.v[k] * h.b[k];
    }
    p.normal = ql3d::normalise(n);
    p.colour = tri.colour;
    p.colour2 = tri.colour2;
    return p;
}

}  // namespace

std::vector<ReferenceTriangle> placeScene(const ql3d::Scene3D& scene,
                                          const ql3d::FrameSettings& f) {
    std::vector<ReferenceTriangle> out;
    const double e = f.terrainExaggeration;
    for (const LayerLook& look : kLayers) {
        const ql3d::LayerRange range = scene.ranges[ql3d::layerIndex(look.layer)];
        // Steps whole triangles through the layer's index range; trailing indices short of a
        // triangle are skipped.
        for (std::uint32_t i = range.first; i + 2 < range.first + range.count; i += 3) {
            ReferenceTriangle tri;
            tri.kind = look.kind;
            tri.colour = hexLinear(look.colour);
            tri.colour2 = hexLinear(look.colour2);
            tri.castsShadow = look.castsShadow;
            for (int k = 0; k < 3; ++k) {
                const ql3d::Vertex& v = scene.vertices[scene.indices[i + k]];
                Vec3 p{v.px, v.py, v.pz * e};
                Vec3 n{v.nx, v.ny, v.nz};
                double hag = 0.0;
                // Building u is a height above the base, scaled by the frame's building scale;
                // tree u is used as is.
                if (look.kind == 4) hag = v.u * f.buildingHeightScale;
                if (look.kind == 6) hag = v.u;
                if (look.kind != 4 && look.kind != 6)
                    n = ql3d::normalise(Vec3{n.x * e, n.y * e, n.z});
                // The height above ground and the layer's lift both raise the vertex, which turns
                // the flat building and tree records into boxes.
                p.z += hag + look.lift;
                tri.p[k] = p;
                tri.n[k] = n;
                tri.hag[k] = hag;
                tri.v[k] = v.v;
            }
            out.push_back(tri);
        }
    }
    return out;
}

std::vector<ReferencePixel> referencePixels(const std::vector<ReferenceTriangle>& scene,
                                            const ql3d::FrameSettings& f, const Image& image) {
    std::vector<ReferencePixel> out;
    for (int row = 0; row < f.height; ++row)
        for (int column = 0; column < f.width; ++column) {
            const Vec3 dir = pixelRay(f, column, row);
            const auto hit = trace(scene, f.eye, dir, false);
            // Pixels that see no surface are left out.
            if (!hit) continue;
            SurfacePoint p = pointOf(*hit, f.eye, dir);
            p.lit = sunLit(scene, f, p.world, p.normal);
            const Rgb expected = finish(surfaceColour(f, p), f.exposure);
            bool even = true;
            // The same face and the same colour over the pixel.
            for (int k = 0; k < 25 && even; ++k) {
                // A 5 by 5 grid from -0.5 to +0.5 pixel in steps of 0.25.
                const double dx = -0.5 + 0.25 * (k % 5), dy = -0.5 + 0.25 * (k / 5);
                const Vec3 d = pixelRay(f, column + dx, row + dy);
                const auto h = trace(scene, f.eye, d, false);
                // Comparing the first corner normals catches a change of face orientation, not a
                // change of triangle within one flat face.
                if (!h || h->tri->kind != p.kind ||
                    ql3d::dot(h->tri->n[0], hit->tri->n[0]) < 0.999) {
                    even = false;
                    break;
                }
                SurfacePoint q = pointOf(*h, f.eye, d);
                q.lit = sunLit(scene, f, q.world, q.normal);
                // Each sub-ray replaces even, and the loop stops at the first that fails.
                even = colourDistance(expected, finish(surfaceColour(f, q), f.exposure)) < 0.006;
            }
            // Light or shadow a metre around: the soft shadow filter reaches less far.
            const Vec3 t1 = ql3d::normalise(ql3d::cross(
                p.normal, std::abs(p.normal.z) > 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 0.0, 1.0}));
            const Vec3 t2 = ql3d::cross(p.normal, t1);
            for (const Vec3& o : {t1, t1 * -1.0, t2, t2 * -1.0})
                even = even && sunLit(scene, f, p.world + o, p.normal) == p.lit;
            if (!even) continue;
            // got is the rendered RGBA at the same pixel.
            out.push_back({column, row, p, expected, image.at(column, row)});
        }
    return out;
}

}  // namespace qltest
