/*
 * Holds the GLSL for every program of the renderer in one text, split by the preprocessor: an
 * entry is built with VERTEX or FRAGMENT and its own VERTEX_<name> or FRAGMENT_<name> defined, and
 * only that entry's inputs, outputs and main survive. Uniform blocks share binding slots between
 * programs that never run together, so LabelBlock, WeightBlock and DirectionBlock all sit on 0.
 * Surface entries fix SURFACE_KIND and SURFACE_SHADOWS as constants. The route, marker, sprite,
 * sky and label entries read the shared FrameBlock, and the final pass tone-maps, sRGB-encodes and
 * vignettes the accumulated scene before laying the label layer over it.
 */
#include "ql3d/shader_source.hpp"

namespace ql3d {

// A raw string, so the GLSL needs no escaping, but its text must never contain the closing
// sequence of the literal. The route vertex program's attribute locations 0 to 3 and 8 follow the
// fields of RouteStreamVertex, and 4 to 7 read the same stream a group before and after: drawn
// vertex k is stream element k + 6 and reads its neighbours at elements k and k + 12. The uniform
// blocks hold only vec4 and mat4 members, so under std140 their layout matches packed float
// structs of the same order.
const char* const kShaderSource = R"glsl(
// ---------------------------------------------------------------------------------------------
// Uniform blocks (std140; every member a vec4 or mat4, so the layout is the packed C++ one).
// Vertex and fragment stage share binding n for slot n.

layout(std140, binding = 1) uniform FrameBlock {
    mat4 viewProj;
    mat4 shadowViewProj;
    mat4 skyRay;
    vec4 eye;          // w: metres per pixel per metre of distance
    vec4 sunDir;       // w: sun strength
    vec4 sunColour;    // a: shadow strength
    vec4 skyLight;
    vec4 bounce;
    vec4 fog;          // a: density per metre
    vec4 params;       // terrain exaggeration, height scale, road width, AO
    vec4 params2;      // edge fade, half extent x, y, provenance
    vec4 shadow;       // on, texel metres, bias, 0
    vec4 route;        // head distance, half width per metre, casing, glow
    vec4 routeColour;
    vec4 routeCasing;
    vec4 skyZenith;
    vec4 skyHorizon;
    vec4 viewport;     // width, height, transparent, exposure
    vec4 style;        // contact shadow, wall gradient, scatter, reference light
    vec4 tint;
} F;

layout(std140, binding = 2) uniform DrawBlock {
    vec4 colour;
    vec4 colour2;
    vec4 params;       // lift m, kind, extra px, min px
} D;

layout(std140, binding = 3) uniform SpriteBlock {
    vec4 anchor;
    vec4 colour;
    vec4 geom;
    vec4 extra;
} S;

layout(std140, binding = 3) uniform SymbolBlock {
    vec4 origin;
    vec4 axisX;
    vec4 axisY;
    vec4 axisZ;
    vec4 accent;
    vec4 pin;
    vec4 depth;
} M;

layout(std140, binding = 0) uniform LabelBlock {
    vec4 rect;
    vec4 card;
    vec4 anchor;
    vec4 style;
    vec4 colour;
    vec4 screen;
} L;

layout(std140, binding = 0) uniform WeightBlock { vec4 weight; } W;
layout(std140, binding = 0) uniform DirectionBlock { vec4 direction; } B;
layout(std140, binding = 2) uniform UiBlock { vec4 uiOn; } U;
layout(std140, binding = 3) uniform VignetteBlock { vec4 vignette; } V;

// ---------------------------------------------------------------------------------------------
// Shared functions

#ifdef VERTEX
#define VARYING out
#else
#define VARYING in
#endif

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }

// GLSL leaves normalize(0) and atan(0, 0) undefined; these give a fixed answer instead.
vec3 safeNormalize(vec3 v, vec3 fallback) {
    float l = length(v);
    return l > 1e-20 ? v / l : fallback;
}
vec2 safeNormalize(vec2 v, vec2 fallback) {
    float l = length(v);
    return l > 1e-20 ? v / l : fallback;
}
float safeAtan(float y, float x) { return (x == 0.0 && y == 0.0) ? 0.0 : atan(y, x); }

// smoothstep with equal edges is undefined; a step at the edge is its limit.
float smoothEdge(float e0, float e1, float x) {
    return e1 > e0 ? smoothstep(e0, e1, x) : step(e0, x);
}

int drawKind(float k) { return int(floor(k + 0.5)); }

float sdRoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float sdCapsule(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-12), 0.0, 1.0);
    return length(pa - ba * h) - r;
}

// Anti-aliased coverage of a signed distance in pixels (negative inside).
float coverage(float d) { return 1.0 - smoothstep(-0.75, 0.75, d); }

// Premultiplied "over".
void layerOver(inout vec4 acc, vec3 c, float a) {
    acc.rgb = c * a + acc.rgb * (1.0 - a);
    acc.a = a + acc.a * (1.0 - a);
}

// Khronos PBR Neutral without its toe: below 0.76 colours pass unchanged.
vec3 neutralTonemap(vec3 c) {
    const float startCompression = 0.76;
    const float desaturation = 0.15;
    float peak = max(c.r, max(c.g, c.b));
    if (peak < startCompression) return c;
    const float d = 1.0 - startCompression;
    float newPeak = 1.0 - d * d / (peak + d - startCompression);
    c *= newPeak / peak;
    float g = 1.0 - 1.0 / (desaturation * (peak - newPeak) + 1.0);
    return mix(c, vec3(newPeak), g);
}

float srgbChannel(float c) {
    c = clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * pow(c, 1.0 / 2.4) - 0.055;
}
vec3 srgbEncode(vec3 c) { return vec3(srgbChannel(c.r), srgbChannel(c.g), srgbChannel(c.b)); }

// ---------------------------------------------------------------------------------------------
// Scene vertices: position, normal, u, v of the 32-byte vertex.

// Surface programs: per draw kind one vertex entry and two fragment entries, with and without
// the sun-shadow lookup. The kind and the shadow switch are constants in each, so a draw runs
// no code for other kinds and, where its result is thrown away (shadows off, the base plane),
// no shadow filter. surfaceVS, which reads the kind from the draw block, serves the contact
// shadows and the benchmark's floor. Each entry keeps a line "#ifdef VERTEX_<name>" or
// "#ifdef FRAGMENT_<name>" of its own: that line is how the device finds its entries.
#ifdef VERTEX_surfaceAreaVS
#define SURFACE_KIND 0
#endif
#ifdef VERTEX_surfaceTerrainVS
#define SURFACE_KIND 1
#endif
#ifdef VERTEX_surfaceBaseVS
#define SURFACE_KIND 2
#endif
#ifdef VERTEX_surfaceRoadVS
#define SURFACE_KIND 3
#endif
#ifdef VERTEX_surfaceBuildingVS
#define SURFACE_KIND 4
#endif
#ifdef VERTEX_surfaceWaterVS
#define SURFACE_KIND 5
#endif
#ifdef VERTEX_surfaceTreeVS
#define SURFACE_KIND 6
#endif
#ifdef FRAGMENT_surfaceAreaFS
#define SURFACE_KIND 0
#define SURFACE_SHADOWS
#endif
#ifdef FRAGMENT_surfaceAreaNoShadowFS
#define SURFACE_KIND 0
#endif
#ifdef FRAGMENT_surfaceTerrainFS
#define SURFACE_KIND 1
#define SURFACE_SHADOWS
#endif
#ifdef FRAGMENT_surfaceTerrainNoShadowFS
#define SURFACE_KIND 1
#endif
#ifdef FRAGMENT_surfaceBaseNoShadowFS
#define SURFACE_KIND 2
#endif
#ifdef FRAGMENT_surfaceRoadFS
#define SURFACE_KIND 3
#define SURFACE_SHADOWS
#endif
#ifdef FRAGMENT_surfaceRoadNoShadowFS
#define SURFACE_KIND 3
#endif
#ifdef FRAGMENT_surfaceBuildingFS
#define SURFACE_KIND 4
#define SURFACE_SHADOWS
#endif
#ifdef FRAGMENT_surfaceBuildingNoShadowFS
#define SURFACE_KIND 4
#endif
#ifdef FRAGMENT_surfaceWaterFS
#define SURFACE_KIND 5
#define SURFACE_SHADOWS
#endif
#ifdef FRAGMENT_surfaceWaterNoShadowFS
#define SURFACE_KIND 5
#endif
#ifdef FRAGMENT_surfaceTreeFS
#define SURFACE_KIND 6
#define SURFACE_SHADOWS
#endif
#ifdef FRAGMENT_surfaceTreeNoShadowFS
#define SURFACE_KIND 6
#endif

#ifdef VERTEX_surfaceVS
#define SURFACE_VERTEX
#endif
#if defined(VERTEX) && defined(SURFACE_KIND)
#define SURFACE_VERTEX
#endif

#if defined(SURFACE_VERTEX) || defined(VERTEX_shadowVS) || defined(VERTEX_symbolVS)
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUV;
#endif

#if defined(SURFACE_VERTEX) || defined(VERTEX_shadowVS)
// Places a scene vertex: exaggerated terrain, widened roads, scaled buildings, lifted layers.
vec3 placeVertex(out vec3 n, out float hag) {
    float e = F.params.x;
    vec3 p = vec3(inPosition.xy, inPosition.z * e);
    n = inNormal;
    hag = 0.0;
#ifdef SURFACE_KIND
    const int kind = SURFACE_KIND;
#else
    int kind = drawKind(D.params.y);
#endif
    float u = inUV.x;
    if (kind == 3) {
        float w = length(p - F.eye.xyz) * F.eye.w;
        float halfWidth = max(abs(u) * F.params.z, D.params.w * w) + D.params.z * w;
        p.xy += inNormal.xy * sign(u) * halfWidth;
        n = vec3(0.0, 0.0, 1.0);
    } else if (kind == 4) {
        hag = u * F.params.y;
        p.z += hag;
    } else if (kind == 6) {
        hag = u;
        p.z += hag;
    } else if (kind != 2) {
        n = safeNormalize(vec3(n.x * e, n.y * e, n.z), vec3(0.0, 0.0, 1.0));
    }
    p.z += D.params.x;
    return p;
}
#endif

#if (defined(FRAGMENT) && defined(SURFACE_KIND)) || defined(FRAGMENT_contactFS) || \
    defined(FRAGMENT_surfaceLambertFS)
#define SURFACE_FRAGMENT
#endif

#if defined(SURFACE_VERTEX) || defined(SURFACE_FRAGMENT)
layout(location = 0) VARYING vec3 vWorld;
layout(location = 1) VARYING vec3 vNormal;
layout(location = 2) VARYING float vHag;
layout(location = 3) VARYING float vV;
#endif

#ifdef SURFACE_VERTEX
void main() {
    vec3 n;
    float hag;
    vec3 p = placeVertex(n, hag);
    gl_Position = F.viewProj * vec4(p, 1.0);
    vWorld = p;
    vNormal = n;
    vHag = hag;
    vV = inUV.y;
}
#endif

#ifdef VERTEX_shadowVS
void main() {
    vec3 n;
    float hag;
    vec3 p = placeVertex(n, hag);
    gl_Position = F.shadowViewProj * vec4(p, 1.0);
}
#endif

#ifdef SURFACE_SHADOWS
layout(binding = 0) uniform sampler2DShadow shadowMap;

const vec2 kPoisson[16] = vec2[16](
    vec2(-0.94, -0.40), vec2(0.95, -0.77), vec2(-0.09, -0.93), vec2(0.34, 0.29),
    vec2(-0.92, 0.46), vec2(-0.81, -0.88), vec2(-0.38, 0.28), vec2(-0.38, -0.31),
    vec2(0.97, 0.47), vec2(0.19, -0.37), vec2(0.79, 0.19), vec2(0.53, -0.75),
    vec2(0.14, 0.94), vec2(-0.32, 0.79), vec2(0.62, 0.68), vec2(-0.62, -0.06));

// Soft sun shadow: 1 lit, 0 in shadow.
float shadowLit(vec3 world, vec3 n) {
    if (F.shadow.x < 0.5) return 1.0;
    float ndl = clamp(dot(n, F.sunDir.xyz), 0.05, 1.0);
    float slope = min(sqrt(1.0 - ndl * ndl) / ndl, 6.0);
    vec3 pw = world + n * F.shadow.y * (1.5 + slope);
    vec4 clip = F.shadowViewProj * vec4(pw, 1.0);
    vec3 ndc = clip.xyz / clip.w;
    vec2 uv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || ndc.z < 0.0 || ndc.z > 1.0)
        return 1.0;
    float reference = ndc.z - F.shadow.z * (1.0 + slope);
    float angle = fract(sin(dot(world.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
    float c = cos(angle), s = sin(angle);
    mat2 rotation = mat2(c, s, -s, c);
    vec2 texel = 1.0 / vec2(textureSize(shadowMap, 0));
    float sum = 0.0;
    for (int i = 0; i < 16; ++i)
        sum += texture(shadowMap, vec3(uv + rotation * kPoisson[i] * 2.5 * texel, reference));
    float m = min(min(uv.x, uv.y), min(1.0 - uv.x, 1.0 - uv.y));
    return mix(1.0, sum / 16.0, smoothstep(0.0, 0.06, m));
}
#endif

#ifdef SURFACE_FRAGMENT
// Fog and the fade at the package border; x fog, y edge.
vec2 fogAndEdge(vec3 world, int kind) {
    float dist = length(F.eye.xyz - world);
    float fog = 1.0 - exp(-dist * F.fog.a);
    float edge = 0.0;
    if (kind != 2) {
        float ex = max(abs(world.x) - F.params2.y, abs(world.y) - F.params2.z);
        edge = smoothEdge(-F.params2.x, 0.0, ex);
    }
    return vec2(fog, edge);
}
#endif

#if defined(FRAGMENT) && defined(SURFACE_KIND)
layout(location = 0) out vec4 outColour;
void main() {
    const int kind = SURFACE_KIND;
    vec3 n = safeNormalize(vNormal, vec3(0.0, 0.0, 1.0));
    vec3 albedo = D.colour.rgb;
    float ao = 1.0;
    float AO = F.params.w;
    if (kind == 3) {
        albedo = mix(D.colour.rgb, D.colour2.rgb, smoothstep(0.45, 0.95, vV));
    } else if (kind == 6) {
        albedo = D.colour.rgb * (0.82 + 0.36 * vV);
        ao = 0.55 + 0.45 * saturate(0.5 * n.z + 0.5);
    } else if (kind == 4) {
        bool roof = n.z > 0.5;
        albedo = roof ? D.colour2.rgb : D.colour.rgb;
        float cls = floor(vV + 0.5);
        float spread = saturate((vV - cls) / 0.45);
        albedo *= 1.0 + F.style.z * (2.0 * spread - 1.0);
        if (F.tint.a > 0.0 && fract(7.77 * spread) >= 1.0 - F.tint.a)
            albedo *= fract(13.37 * spread) < 0.5 ? F.tint.rgb : mix(vec3(1.0), F.tint.rgb, 0.45);
        if (F.params2.w > 0.5) {
            vec3 c = cls == 0.0   ? vec3(0.05, 0.55, 0.20)
                     : cls == 1.0 ? vec3(0.10, 0.30, 0.85)
                     : cls == 2.0 ? vec3(0.95, 0.45, 0.05)
                                  : vec3(0.85, 0.08, 0.08);
            albedo = mix(albedo, c, 0.75);
        }
        if (!roof)
            ao = mix(1.0 - 0.55 * AO, 1.0, smoothstep(0.0, 10.0, vHag)) *
                 mix(1.0 - F.style.y, 1.0, smoothstep(0.0, 45.0, vHag));
    }
#ifdef SURFACE_SHADOWS
    float lit = shadowLit(vWorld, n);
#else
    float lit = 1.0;
#endif
    float ndl = max(dot(n, F.sunDir.xyz), 0.0) * mix(0.62, 1.0, saturate(n.z));
    vec3 light = F.sunColour.rgb * F.sunDir.w * ndl * mix(1.0, lit, F.sunColour.a) +
                 F.skyLight.rgb * F.skyLight.a * (0.75 + 0.25 * n.z) +
                 F.bounce.rgb * F.bounce.a * (0.5 - 0.5 * n.z);
    light /= max(F.style.w, 0.05);
    light *= mix(1.0, 0.82 + 0.18 * lit, F.sunColour.a * AO);
    vec3 colour = albedo * light * ao;
    float dist = length(F.eye.xyz - vWorld);
    if (kind == 5) {
        vec3 h = safeNormalize(F.sunDir.xyz + (F.eye.xyz - vWorld) / max(dist, 0.001),
                               vec3(0.0, 0.0, 1.0));
        colour += F.sunColour.rgb * F.sunDir.w * pow(max(dot(n, h), 0.0), 90.0) * 0.35 * lit;
    }
    vec2 fe = fogAndEdge(vWorld, kind);
    colour = mix(colour, F.fog.rgb, max(fe.x, fe.y));
    outColour = vec4(colour, 1.0);
}
#endif

// A measuring aid, not drawn by the plug-in: the benchmark's floor, Lambert light and fog on the
// same geometry, passes and targets.
#ifdef FRAGMENT_surfaceLambertFS
layout(location = 0) out vec4 outColour;
void main() {
    vec3 n = safeNormalize(vNormal, vec3(0.0, 0.0, 1.0));
    vec3 light = F.sunColour.rgb * F.sunDir.w * max(dot(n, F.sunDir.xyz), 0.0) +
                 F.skyLight.rgb * F.skyLight.a;
    vec3 colour = D.colour.rgb * light / max(F.style.w, 0.05);
    float fog = 1.0 - exp(-length(F.eye.xyz - vWorld) * F.fog.a);
    outColour = vec4(mix(colour, F.fog.rgb, fog), 1.0);
}
#endif

#ifdef FRAGMENT_contactFS
layout(location = 0) out vec4 outColour;
void main() {
    float t = 1.0 - saturate(vV);
    float k = F.style.x * F.params.w * t * t;
    vec2 fe = fogAndEdge(vWorld, drawKind(D.params.y));
    k *= (1.0 - fe.x) * (1.0 - fe.y);
    outColour = vec4(vec3(1.0 - k), 1.0);
}
#endif

// ---------------------------------------------------------------------------------------------
// Screen passes: one triangle over the whole target.

#if defined(VERTEX_screenVS) || defined(FRAGMENT_skyFS)
layout(location = 0) VARYING vec2 vNdc;
#endif

#ifdef VERTEX_screenVS
void main() {
    float x = float((2 * gl_VertexID) & 2);
    float y = float(gl_VertexID & 2);
    vec2 ndc = vec2(2.0 * x - 1.0, 2.0 * y - 1.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
    vNdc = ndc;
}
#endif

#ifdef FRAGMENT_skyFS
layout(location = 0) out vec4 outColour;
void main() {
    if (F.viewport.z > 0.5) {
        outColour = vec4(0.0);
        return;
    }
    vec3 dir = safeNormalize((F.skyRay * vec4(vNdc, 0.0, 1.0)).xyz, vec3(0.0, 0.0, 1.0));
    float t = sqrt(saturate(dir.z));
    outColour = vec4(mix(F.skyHorizon.rgb, F.skyZenith.rgb, t), 1.0);
}
#endif

// ---------------------------------------------------------------------------------------------
// Route line: widened on screen, grows with the head, casing on the visible part.

#if defined(VERTEX_routeVS) || defined(FRAGMENT_routeFS)
// Quantities of the screen, to be interpolated in screen space: the offset from the middle of
// the vertex's segment in pixels (linear across the segment, so its ratio to the half width is
// the side), the depth of the line's centre and of the ground. They travel multiplied by w,
// with w beside them, so that clipping at the near plane interpolates them like any other value
// and the fragment's quotient is linear on screen; w itself arrives as the line's distance.
// Both are read at each sample: the fragment program runs per sample, and each sample gets the
// line's depth over the ground at its own place, where the depth test compares it. One depth
// for the pixel needs an allowance for the ground's change across it, and on a segment short on
// screen whose ends lie over different ground it is read at a middle outside the triangle, on a
// gradient far steeper than the ground's: that lifts the line in front of walls along one of
// the segment's two triangles.
layout(location = 0) sample VARYING vec4 vScreen;
layout(location = 1) VARYING float vDistance;
layout(location = 2) sample VARYING float vW;

// The line's half width in pixels at a distance: routeWidth / 1080 of the picture's height, and
// never under 0.35 m either side.
float routeHalfWidth(float distance) {
    return max(F.route.y, 0.35 / max(distance, 1e-6)) / max(F.eye.w, 1e-12);
}
#endif

#ifdef VERTEX_routeVS
// Each segment is a quad of its own; a vertex belongs to one segment at one point and reads
// the points before and after it (an end point is its own neighbour).
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inRest;    // a flight's rise and arc, distance along the line
layout(location = 2) in vec2 inRole;    // side (-1 right, +1 left), role
layout(location = 3) in vec2 inSlope;  // the ground's rise per metre east and north
layout(location = 4) in vec3 inPrevPosition;
layout(location = 5) in vec3 inPrevRest;
layout(location = 6) in vec3 inNextPosition;
layout(location = 7) in vec3 inNextRest;
// The most the ground stands over the slope's plane within 3, 9, 27 and 81 m of the point.
layout(location = 8) in vec4 inClearance;

const int kSegmentEnd = 0;    // of the segment from the point before
const int kSegmentStart = 1;  // of the segment to the point after
const int kJoinCentre = 2;    // the point, at the tip of a join's wedge

// Past this cosine of half the turn on screen the join is mitred; below it the miter would
// reach more than 2.5 half widths, and the join is cut.
const float kMiterLimit = 0.4;
const float kMiterLimitTan = 2.2912878;  // tan(acos(kMiterLimit))

// Only the ground is exaggerated: the arc keeps its metres over the straight line between its
// leg's ends, and at least half of them over the ground.
vec3 routeWorld(vec3 position, vec2 lift) {
    float e = F.params.x;
    float up = max(e * lift.x + lift.y, 0.5 * lift.y);
    return vec3(position.xy, position.z * e + up + D.params.x);
}

vec4 routeClip(vec3 world) { return F.viewProj * vec4(world, 1.0); }

// Reverse depth puts the near plane at z = w: positive past it, where the picture is; about
// metres beyond the near plane.
float pastNear(vec4 c) { return c.w - c.z; }

// A millimetre past the near plane, or halfway to a neighbour closer than that: where a point
// before the plane slides to, so the line reaches the picture's edge however long its segment.
vec4 towardsNear(vec4 c, vec4 o, out float t) {
    float dc = pastNear(c), dn = pastNear(o);
    t = (min(1e-3, 0.5 * dn) - dc) / (dn - dc);
    return mix(c, o, t);
}

// How far the ground stands over the slope's plane within r metres of the point: linear between
// the rings, growing in proportion beyond the last.
float clearanceWithin(float r) {
    if (r <= 3.0) return inClearance.x * r / 3.0;
    if (r <= 9.0) return mix(inClearance.x, inClearance.y, (r - 3.0) / 6.0);
    if (r <= 27.0) return mix(inClearance.y, inClearance.z, (r - 9.0) / 18.0);
    if (r <= 81.0) return mix(inClearance.z, inClearance.w, (r - 27.0) / 54.0);
    return inClearance.w * r / 81.0;
}

// Unit screen direction of a segment; zero where it has (next to) no length on screen.
vec2 screenDirection(vec2 d) {
    float l = length(d);
    return l > 1e-4 ? d / l : vec2(0.0);
}

// The depth of a sloped plane through the clip-space point base, at the screen offset target
// (NDC) from the point's own place: base's depth moved along the plane by the ground offset g
// (metres east and north) that lands there, at most `most` metres. rho: |g|.
float planeDepth(vec4 base, vec2 target, vec2 slope, float most, out float rho) {
    vec3 n0 = base.xyz / base.w;
    rho = 0.0;
    float probe = 0.01 * base.w;
    vec4 cx = base + probe * (F.viewProj[0] + slope.x * F.viewProj[2]);
    vec4 cy = base + probe * (F.viewProj[1] + slope.y * F.viewProj[2]);
    if (cx.w <= 1e-6 || cy.w <= 1e-6) return n0.z;
    vec3 n1 = cx.xyz / cx.w - n0;
    vec3 n2 = cy.xyz / cy.w - n0;
    float det = n1.x * n2.y - n2.x * n1.y;
    if (abs(det) <= 1e-6 * length(n1.xy) * length(n2.xy)) return n0.z;
    vec2 d = target - n0.xy;
    vec2 g = vec2(d.x * n2.y - d.y * n2.x, n1.x * d.y - n1.y * d.x) / det;
    float lg = length(g) * probe;
    if (lg > most) g *= most / lg;
    rho = min(lg, most);
    return n0.z + g.x * n1.z + g.y * n2.z;
}

void main() {
    float side = inRole.x;
    int role = int(round(inRole.y));
    vec3 wc = routeWorld(inPosition, inRest.xy);
    vec3 wa = routeWorld(inPrevPosition, inPrevRest.xy);
    vec3 wb = routeWorld(inNextPosition, inNextRest.xy);
    vec4 c = routeClip(wc);
    vec4 a = routeClip(wa);
    vec4 b = routeClip(wb);
    float along = inRest.z;
    // A join's centre is worked out as the end of the segment before and moved to the point
    // only where it opens a wedge; elsewhere it coincides with that end.
    bool ownNext = role == kSegmentStart;

    bool front = pastNear(c) > 0.0;
    if (!front) {
        // Before the near plane: slide along the own segment to just past it; the rasterizer
        // drops a segment whose other end is not past it either.
        vec4 o = ownNext ? b : a;
        if (pastNear(o) > 0.0) {
            float t;
            c = towardsNear(c, o, t);
            wc = mix(wc, ownNext ? wb : wa, t);
            along = mix(along, ownNext ? inNextRest.z : inPrevRest.z, t);
        }
    }
    vDistance = along;
    if (pastNear(c) <= 0.0) {
        gl_Position = c;
        vScreen = vec4(0.0, 0.0, 1.0, 1.0) * c.w;
        vW = c.w;
        return;
    }
    // Neighbours before the near plane are cut at it, so every direction is seen from the front.
    float dc = pastNear(c);
    if (pastNear(a) <= 0.0) a = mix(c, a, dc / (dc - pastNear(a)));
    if (pastNear(b) <= 0.0) b = mix(c, b, dc / (dc - pastNear(b)));

    // Pixels from the middle of the picture: both axes alike, whatever the aspect.
    vec2 halfView = 0.5 * F.viewport.xy;
    vec2 sc = c.xy / c.w * halfView;
    vec2 dPrev = a.xy / a.w * halfView - sc;
    vec2 dNext = b.xy / b.w * halfView - sc;
    vec2 toPrev = screenDirection(dPrev);
    vec2 toNext = screenDirection(dNext);
    // A point slid to the near plane ends its own segment there: no join.
    if (!front) {
        if (ownNext) toPrev = vec2(0.0); else toNext = vec2(0.0);
    }
    if (toPrev == vec2(0.0)) toPrev = -toNext;
    if (toNext == vec2(0.0)) toNext = -toPrev;
    // A line seen end-on has no direction on screen; any width direction will do.
    if (toNext == vec2(0.0)) {
        toNext = vec2(1.0, 0.0);
        toPrev = vec2(-1.0, 0.0);
    }
    vec2 tIn = -toPrev;  // the direction of travel into the point and out of it
    vec2 tOut = toNext;
    vec2 nIn = vec2(-tIn.y, tIn.x);
    vec2 nOut = vec2(-tOut.y, tOut.x);
    vec2 nOwn = ownNext ? nOut : nIn;
    vec2 beyond = ownNext ? -tOut : tIn;  // along the own segment, out past the point
    vec2 sum = nIn + nOut;
    float cosHalf = 0.5 * length(sum);  // of half the turn on screen
    float turn = tIn.x * tOut.y - tIn.y * tOut.x;  // positive turning left
    bool inside = side * turn > 0.0;

    float halfWidth = routeHalfWidth(c.w);
    float across = side * halfWidth;  // the vertex's offset from its own segment's middle
    vec2 edge = side * nOwn * halfWidth;
    vec2 offset;
    if (cosHalf >= kMiterLimit) {
        // Mitred: both segments share the corner on either side, so they neither overlap nor
        // leave a gap, also where a short segment lies within the miter.
        offset = side * halfWidth * sum / (2.0 * cosHalf * cosHalf);
    } else if (!inside && turn != 0.0) {
        // Each segment keeps its full width up to the point. Outside the turn its edge runs on
        // past the point to a cut at right angles to the turn's bisector, 2.5 half widths out at
        // the limit and one at a full reversal, and the join's centre fills the wedge between the
        // two cuts; inside, the corner slides from the miter back to the point at a reversal.
        // Nothing jumps as the turn crosses the limit.
        vec2 bisector = normalize(tIn - tOut);
        float tip = halfWidth * (1.0 + 1.5 * cosHalf / kMiterLimit);
        float t = (tip - dot(bisector, edge)) / max(dot(bisector, beyond), 1e-3);
        offset = role == kJoinCentre ? vec2(0.0) : edge + beyond * t;
        if (role == kJoinCentre) across = 0.0;
    } else {
        // Inside, no farther back than the shorter segment is long on screen: beyond it the quad
        // would fold over itself.
        float back = halfWidth * kMiterLimitTan * cosHalf / kMiterLimit;
        offset = edge - beyond * min(back, min(length(dPrev), length(dNext)));
    }
    vec2 shift = offset / halfView;
    gl_Position = vec4(c.xy + shift * c.w, c.z, c.w);

    // Depth: the line's centre, and the ground under the widened vertex: the plane of the
    // ground's slope through the point, raised by as much as the ground and the streets on it
    // stand over that plane within the reach of the line and the widest street (streets are
    // level across, so on a slope they stand out of the ground by as much as it rises across
    // them), exaggerated like them, so that neither hides the line lying on them. Ground within
    // that reach lies no farther along the sight line than the reach over the cosine of the
    // sight line's elevation: the line comes no nearer than that, and what stands farther in
    // front (a hill, a house) still hides it. The fragment takes the nearer of the centre's and
    // the ground's depth, so the line neither sinks into the ground on its near side nor hides
    // behind what stands just beyond it. The ground offset is taken no farther than 24 half
    // widths (a ground seen under 2.4 degrees).
    float e = F.params.x;
    vec2 slope = e * inSlope;
    float most = 24.0 * halfWidth * F.eye.w * c.w;
    vec2 target = c.xy / c.w + shift;
    float rho;
    float ground = planeDepth(c, target, slope, most, rho);
    float reach = rho + 7.5 * F.params.z + 1.5 * F.eye.w * c.w;  // and half the widest street
    float raise = e * (clearanceWithin(reach) + length(inSlope) * reach);
    if (raise > 0.0) {
        vec4 raised = c + raise * F.viewProj[2];
        vec3 sight = F.eye.xyz - wc;
        float distance = length(sight);
        float pull = reach * distance / max(length(sight.xy), 0.1 * distance);
        vec4 nearest = routeClip(wc + sight * min(pull / max(distance, 1e-6), 0.5));
        if (raised.w > 1e-6 && nearest.w > 1e-6) {
            float lifted = planeDepth(raised, target, slope, most, rho);
            ground = max(ground, min(lifted, nearest.z / nearest.w));
        }
    }
    vScreen = vec4(across, 0.0, c.z / c.w, ground) * c.w;
    vW = c.w;
}
#endif

#ifdef FRAGMENT_routeFS
layout(location = 0) out vec4 outColour;
void main() {
    vec4 screen = vScreen / vW;
    // The width at the fragment's own distance: along a segment that reaches close to the camera
    // the least width in metres grows faster than linearly on screen.
    float side = screen.x / routeHalfWidth(vW);
    float aa = clamp(abs(dFdx(side)) + abs(dFdy(side)), 1e-4, 0.5) * 0.5;
    if (vDistance > F.route.x) discard;
    gl_FragDepth = clamp(max(screen.z, screen.w), 0.0, 1.0);
    float a = abs(side);
    bool casing = F.route.z > 0.5 && D.params.y < 0.5;
    float edge = casing ? 0.62 : 1.0;
    float core = 1.0 - smoothstep(edge - aa, edge + aa, a);
    // The hidden part's first draw: only where the line is at its full alpha.
    if (D.params.z > 0.5 && core < 1.0) discard;
    float outer = 1.0 - smoothstep(1.0 - 2.0 * aa, 1.0, a);
    vec3 c = F.routeColour.rgb * F.route.w;
    vec3 colour = casing ? mix(F.routeCasing.rgb, c, core) : c;
    float alpha = (casing ? outer : core) * D.colour.a;
    outColour = vec4(colour * alpha, alpha);
}
#endif

// ---------------------------------------------------------------------------------------------
// Route-head dot: a screen-aligned quad around the projected anchor.

#if defined(VERTEX_spriteVS) || defined(FRAGMENT_spriteFS)
layout(location = 0) VARYING vec2 vLocal;
#endif

#ifdef VERTEX_spriteVS
void main() {
    vec4 clip = F.viewProj * vec4(S.anchor.xyz, 1.0);
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    vec2 local = S.geom.zw + corner * S.geom.xy;
    vLocal = local;
    if (clip.w <= 0.0)
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
    else
        gl_Position = vec4(clip.xy / clip.w + local * 2.0 / F.viewport.xy, 0.5, 1.0);
}
#endif

#ifdef FRAGMENT_spriteFS
layout(location = 0) out vec4 outColour;
void main() {
    float r = S.extra.x;
    vec2 p = vLocal;
    vec2 f = safeNormalize(S.extra.yz + vec2(0.0, 1e-6), vec2(0.0, 1.0));
    vec2 right = vec2(f.y, -f.x);
    vec2 q = vec2(dot(p, right), dot(p, f));
    vec2 ps = p + vec2(0.0, 0.14 * r);
    float dq = length(q);
    vec4 acc = vec4(0.0);
    layerOver(acc, S.colour.rgb, (1.0 - smoothstep(1.6 * r, 2.3 * r, dq)) * 0.13);
    float angle = abs(safeAtan(q.x, q.y));
    float beam = (1.0 - smoothstep(0.32, 0.55, angle)) * (1.0 - smoothstep(0.9 * r, 3.0 * r, dq)) *
                 smoothstep(0.6 * r, 1.1 * r, dq);
    layerOver(acc, S.colour.rgb, 0.5 * beam);
    layerOver(acc, vec3(0.0), (1.0 - smoothstep(-0.1 * r, 0.55 * r, length(ps) - r)) * 0.28);
    layerOver(acc, vec3(1.0), coverage(dq - r));
    layerOver(acc, S.colour.rgb, coverage(dq - 0.66 * r));
    outColour = acc;
}
#endif

// ---------------------------------------------------------------------------------------------
// Markers: 3D models that keep their size on screen and lie just in front of everything.

#if defined(VERTEX_symbolVS) || defined(FRAGMENT_symbolFS)
layout(location = 0) VARYING vec3 vWorld;
layout(location = 1) VARYING vec3 vNormal;
layout(location = 2) VARYING float vColourIndex;
#endif

#ifdef VERTEX_symbolVS
void main() {
    vec3 m = inPosition * M.origin.w;
    vec3 p = M.origin.xyz + M.axisX.xyz * m.x + M.axisY.xyz * m.y + M.axisZ.xyz * m.z;
    vNormal = M.axisX.xyz * inNormal.x + M.axisY.xyz * inNormal.y + M.axisZ.xyz * inNormal.z;
    vec4 clip = F.viewProj * vec4(p, 1.0);
    float d = length(p - F.eye.xyz);
    float rel = saturate(0.5 - (d - M.depth.x) / max(2.0 * M.depth.y, 0.001));
    clip.z = (0.990 + 0.009 * rel) * clip.w;
    gl_Position = clip;
    vWorld = p;
    vColourIndex = inUV.y;
}
#endif

#ifdef FRAGMENT_symbolFS
layout(location = 0) out vec4 outColour;
void main() {
    int c = int(floor(vColourIndex + 0.5));
    vec3 albedo = c == 0   ? M.accent.rgb
                  : c == 1 ? vec3(0.86)
                  : c == 2 ? vec3(0.025, 0.035, 0.06)
                  : c == 3 ? vec3(0.025)
                  : c == 4 ? vec3(0.32)
                  : c == 5 ? vec3(0.70, 0.02, 0.02)
                  : c == 6 ? vec3(1.0, 0.92, 0.65)
                           : M.pin.rgb;
    vec3 n = safeNormalize(vNormal, vec3(0.0, 0.0, 1.0));
    vec3 view = safeNormalize(F.eye.xyz - vWorld, vec3(0.0, 0.0, 1.0));
    float reference = max(F.style.w, 0.05);
    vec3 light = F.sunColour.rgb * F.sunDir.w * max(dot(n, F.sunDir.xyz), 0.0) +
                 F.skyLight.rgb * F.skyLight.a * (0.75 + 0.25 * n.z) +
                 F.bounce.rgb * F.bounce.a * (0.5 - 0.5 * n.z);
    vec3 colour = albedo * light / reference;
    float gloss = c == 2 ? 0.9 : (c == 0 || c == 7) ? 0.45 : c == 3 ? 0.05 : 0.25;
    vec3 h = safeNormalize(F.sunDir.xyz + view, vec3(0.0, 0.0, 1.0));
    colour += F.sunColour.rgb * F.sunDir.w * pow(max(dot(n, h), 0.0), 60.0) * gloss / reference;
    colour += vec3(pow(1.0 - saturate(dot(n, view)), 3.0) * 0.18);
    if (c == 5 || c == 6) colour = max(colour, albedo * 0.85);
    outColour = vec4(colour, 1.0);
}
#endif

// ---------------------------------------------------------------------------------------------
// Sub-frame accumulation and the final pass.

#ifdef FRAGMENT_accumulateFS
layout(binding = 0) uniform sampler2D subframe;
layout(location = 0) out vec4 outColour;
void main() { outColour = texelFetch(subframe, ivec2(gl_FragCoord.xy), 0) * W.weight.x; }
#endif

#ifdef FRAGMENT_finalFS
layout(binding = 0) uniform sampler2D sceneColour;
layout(binding = 1) uniform sampler2D labelLayer;
layout(location = 0) out vec4 outColour;
void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(sceneColour, pixel, 0);
    float a = saturate(c.a);
    vec4 scene = vec4(0.0);
    if (a > 1e-5) {
        vec3 rgb = max(c.rgb / a, 0.0) * F.viewport.w;
        rgb = srgbEncode(neutralTonemap(rgb));
        scene = vec4(rgb * a, a);
    }
    if (V.vignette.x > 0.0) {
        vec2 xy = gl_FragCoord.xy / F.viewport.xy * 2.0 - 1.0;
        float radius = length(xy) * 0.7071067811865475;
        float fade = smoothstep(V.vignette.y, V.vignette.y + V.vignette.z, radius);
        scene.rgb *= 1.0 - V.vignette.x * fade;
    }
    if (U.uiOn.x > 0.5) {
        vec4 u = texelFetch(labelLayer, pixel, 0);
        scene = u + scene * (1.0 - u.a);
    }
    outColour = scene;
}
#endif

// ---------------------------------------------------------------------------------------------
// Blur behind the label cards, at a quarter of the resolution.

#ifdef FRAGMENT_downsampleFS
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 outColour;
void main() {
    vec2 size = vec2(textureSize(source, 0));
    vec2 base = floor(gl_FragCoord.xy) * 4.0;
    vec4 sum = vec4(0.0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sum += texture(source, (base + vec2(1.0 + 2.0 * float(x), 1.0 + 2.0 * float(y))) / size);
    outColour = sum * 0.25;
}
#endif

#ifdef FRAGMENT_blurFS
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 outColour;
void main() {
    vec2 size = vec2(textureSize(source, 0));
    vec2 uv = gl_FragCoord.xy / size;
    vec2 stride = B.direction.xy / size;
    const float weights[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540540, 0.0162162);
    vec4 sum = texture(source, uv) * weights[0];
    for (int i = 1; i < 5; ++i) {
        vec2 offset = stride * (1.6 * float(i));
        sum += (texture(source, uv + offset) + texture(source, uv - offset)) * weights[i];
    }
    outColour = sum;
}
#endif

// ---------------------------------------------------------------------------------------------
// Label cards: frosted glass over the blurred picture, stem and station dot, text on top.

#if defined(VERTEX_labelVS) || defined(FRAGMENT_labelFS)
layout(location = 0) VARYING vec2 vLocal;
layout(location = 1) VARYING vec2 vPixel;
#endif

#ifdef VERTEX_labelVS
void main() {
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    vec2 pixel = L.rect.xy + corner * L.rect.zw;
    gl_Position = vec4(pixel.x / L.screen.x * 2.0 - 1.0, 1.0 - pixel.y / L.screen.y * 2.0, 0.0, 1.0);
    vLocal = corner * L.rect.zw;
    vPixel = pixel;
}
#endif

#ifdef FRAGMENT_labelFS
layout(binding = 0) uniform sampler2D blurred;
layout(binding = 1) uniform sampler2D text;
layout(location = 0) out vec4 outColour;
void main() {
    float s = L.style.z;
    float R = L.style.y;
    int kind = drawKind(L.style.x);
    vec2 local = vLocal;
    vec2 p = local - L.card.xy;
    float d = sdRoundBox(p, L.card.zw, R);
    vec4 acc = vec4(0.0);

    float stem = sdCapsule(local, L.card.xy + vec2(0.0, L.card.w), L.anchor.xy, 1.1 * s);
    layerOver(acc, vec3(1.0), coverage(stem) * 0.85);
    // The station's dot over the stem; kept apart too, as it shows at its label's opacity
    // (screen.z) where the card and stem fade further (anchor.w).
    float rho = L.anchor.z;
    float toAnchor = length(local - L.anchor.xy);
    vec4 stationDot = vec4(0.0);
    layerOver(stationDot, vec3(0.0),
              (1.0 - smoothstep(0.6 * rho, 2.2 * rho,
                                length(local - L.anchor.xy - vec2(0.0, 1.5 * s)))) * 0.25);
    layerOver(stationDot, vec3(1.0), coverage(toAnchor - rho));
    layerOver(stationDot, L.colour.rgb, coverage(toAnchor - 0.58 * rho));
    acc = stationDot + acc * (1.0 - stationDot.a);

    if (kind == 0 || kind == 1) {
        bool light = kind == 0;
        layerOver(acc, vec3(0.0),
                  (1.0 - smoothstep(-4.0 * s, 22.0 * s,
                                    sdRoundBox(p - vec2(0.0, 6.0 * s), L.card.zw, R))) * 0.22);
        vec2 g = vec2(sdRoundBox(p + vec2(1.0, 0.0), L.card.zw, R) -
                          sdRoundBox(p - vec2(1.0, 0.0), L.card.zw, R),
                      sdRoundBox(p + vec2(0.0, 1.0), L.card.zw, R) -
                          sdRoundBox(p - vec2(0.0, 1.0), L.card.zw, R));
        vec2 n = safeNormalize(g + vec2(1e-5, 0.0), vec2(1.0, 0.0));
        float e = 1.0 - smoothstep(0.0, 16.0 * s, -d);
        vec4 b = texture(blurred, (vPixel - n * e * 10.0 * s) / L.screen.xy);
        vec3 bg = srgbEncode(neutralTonemap(max(b.rgb / max(b.a, 0.001), 0.0) * L.style.w));
        float luma = dot(bg, vec3(0.2126, 0.7152, 0.0722));
        bg = saturate(mix(vec3(luma), bg, 1.35));
        vec3 colour = light ? mix(bg, vec3(1.0), 0.34) : mix(bg, vec3(0.07, 0.08, 0.10), 0.52);
        colour += (light ? 0.05 : 0.04) * (1.0 - saturate((p.y + L.card.w) / (2.0 * L.card.w)));
        float rim = 1.0 - smoothstep(0.0, 1.8 * s, -d);
        float l = saturate(dot(n, normalize(vec2(-0.6, -0.8))));
        colour += rim * (light ? 0.35 + 0.5 * l : 0.12 + 0.45 * l);
        colour += (1.0 - smoothstep(0.0, s, abs(-d - 2.2 * s))) * 0.06;
        layerOver(acc, saturate(colour), coverage(d));
    }

    vec2 uvT = (p + L.card.zw) / (2.0 * L.card.zw);
    if (uvT.x >= 0.0 && uvT.x <= 1.0 && uvT.y >= 0.0 && uvT.y <= 1.0) {
        vec4 t = texture(text, uvT);
        acc = t + acc * (1.0 - t.a);
    }
    outColour = acc * L.anchor.w + stationDot * max(L.screen.z - L.anchor.w, 0.0);
}
#endif
)glsl";

}  // namespace ql3d
