/*
 * Helpers for the render tests. They set up the camera matrices and a plain frame, build a flat
 * terrain quad, project world points to pixels, render through the shared renderer into a float
 * RGBA image that is also saved as a PNG, copy the final pass's colour formulas for the CPU, and
 * load a generated town into a scene and route. aimCamera reads the frame's width, height and near
 * and far planes, so those must be set before it is called. renderOrThrow goes through
 * sharedRenderer and renderImage, and an empty pixel vector means the render failed.
 */
#include "render_fixture.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "ql3d/looks/look.hpp"
#include "ql3d/package3d.hpp"
#include "ql3d/route/route_builder.hpp"
#include "ql3d/vec3_ops.hpp"
#include "qltest/synthetic_package.hpp"

namespace qltest {

using ql3d::Mat4;
using ql3d::Vec3;

void aimCamera(ql3d::FrameSettings& frame, const Vec3& eye, const Vec3& target, double fovDegrees) {
    frame.eye = eye;
    frame.target = target;
    frame.fov = fovDegrees * std::numbers::pi / 180.0;
    const Vec3 forward = ql3d::normalise(target - eye);
    const Vec3 side = ql3d::normalise(ql3d::cross(forward, Vec3{0.0, 0.0, 1.0}));
    const Vec3 up = ql3d::cross(side, forward);
    Mat4 view;
    // The view rows are side, up and the negated forward. Each translation term is the negative
    // dot product with eye, which moves the eye to the origin.
    const Vec3 rows[3] = {side, up, forward * -1.0};
    for (int r = 0; r < 3; ++r) {
        view.at(r, 0) = rows[r].x;
        view.at(r, 1) = rows[r].y;
        view.at(r, 2) = rows[r].z;
        view.at(r, 3) = -ql3d::dot(rows[r], eye);
    }
    const double aspect = static_cast<double>(frame.width) / frame.height;
    const double t = std::tan(frame.fov / 2.0);
    const double n = frame.nearPlane, f = frame.farPlane;
    Mat4 projection;
    projection.m.fill(0.0);
    projection.at(0, 0) = 1.0 / (aspect * t);
    projection.at(1, 1) = 1.0 / t;
    projection.at(2, 2) = n / (f - n);  // reverse depth: 1 at the near plane, 0 at the far one
    // With (3,2) = -1, w equals the view-space distance. Example with n = 1 and f = 3: at z = -1
    // the depth is (-1 + 3) / (2 · 1) = 1, and at z = -3 it is (-3 + 3) / (2 · 3) = 0, which
    // matches the reverse-depth comment above.
    projection.at(2, 3) = n * f / (f - n);
    projection.at(3, 2) = -1.0;
    frame.view = view;
    frame.projection = projection;
    frame.viewProj = ql3d::multiply(projection, view);
    Mat4 sky;
    sky.m.fill(0.0);
    for (int r = 0; r < 3; ++r) {
        const double sx[3] = {side.x, side.y, side.z};
        const double ux[3] = {up.x, up.y, up.z};
        const double fx[3] = {forward.x, forward.y, forward.z};
        // Column 3 holds forward and column 2 stays zero. A pixel's clip-space (x, y, any, 1)
        // therefore maps to side·x·aspect·t + up·y·t + forward, which is that pixel's view ray.
        sky.at(r, 0) = sx[r] * aspect * t;
        sky.at(r, 1) = ux[r] * t;
        sky.at(r, 3) = fx[r];
    }
    frame.skyRay = sky;
}

ql3d::FrameSettings plainFrame(int width, int height, double sunElevation) {
    ql3d::FrameSettings f;
    f.width = width;
    f.height = height;
    f.look = 0;
    const double el = sunElevation * std::numbers::pi / 180.0;
    const double az = 225.0 * std::numbers::pi / 180.0;
    // An azimuth of 225 degrees gives negative x and y. At 45 degrees elevation this is about
    // (-0.5, -0.5, 0.707).
    f.sunDir = {std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el)};
    f.sunStrength = ql3d::lookFor(0).sunStrength;
    f.shadows = true;
    f.shadowStrength = 0.75;
    f.shadowExtent = 1000.0;
    f.fogDensity = 0.0;
    f.exposure = 1.0;
    f.vignetteStrength = 0.0;
    f.routeShown = false;
    f.routeDot = false;
    f.routePin = false;
    f.halfExtent = {1e6, 1e6};
    f.farPlane = 250000.0;
    return f;
}

std::shared_ptr<ql3d::Scene3D> flatScene(double half) {
    auto scene = std::make_shared<ql3d::Scene3D>();
    scene->geometryId = ql3d::nextGeometryId();
    const float h = static_cast<float>(half);
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (const auto& c : corners) {
        ql3d::Vertex v;
        v.px = c[0];
        v.py = c[1];
        v.nz = 1.0f;
        scene->vertices.push_back(v);
    }
    // Two triangles wind counter-clockwise seen from +z, matching the +z normals.
    scene->indices = {0, 1, 2, 0, 2, 3};
    // All six indices are drawn as the Terrain layer.
    scene->ranges[ql3d::layerIndex(ql3d::Layer::Terrain)] = {0, 6};
    return scene;
}

// A w of zero or less puts the point on or behind the camera plane. Rows are flipped because the
// image stores its top row first, so an NDC y of 1 gives row 0.
bool projectToPixel(const ql3d::FrameSettings& frame, const Vec3& p, double* column, double* row) {
    const auto c = ql3d::transformPoint(frame.viewProj, p);
    if (c[3] <= 0.0) return false;
    *column = (c[0] / c[3] * 0.5 + 0.5) * frame.width;
    *row = (0.5 - c[1] / c[3] * 0.5) * frame.height;
    return true;
}

std::array<float, 4> Image::at(int column, int row) const {
    // Pixels are row-major with 4 floats each. For example, (column 2, row 1) in a width of 160
    // starts at float (160 + 2) · 4 = 648.
    const std::size_t i = (static_cast<std::size_t>(row) * width + column) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

Image renderImage(ql3d::Renderer& renderer, const ql3d::Scene3D& scene,
                  const ql3d::RouteData* route, const std::vector<ql3d::FrameSettings>& frames,
                  const std::string& name, ql3d::RenderTimings* timings, std::string* message) {
    Image image;
    image.width = frames.front().width;
    image.height = frames.front().height;
    // The buffer is prefilled with -1 before the renderer fills it.
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, -1.0f);
    if (!renderer.render(scene, route, frames, image.pixels.data(),
                         static_cast<unsigned>(image.width * 4), timings, message))
        return {};
    writePng(image, name);
    return image;
}

ql3d::Renderer& sharedRenderer() {
    std::string message;
    // A null result comes with the reason written into message.
    ql3d::Renderer* r = ql3d::Renderer::shared(&message);
    if (!r) throw std::runtime_error(message);
    return *r;
}

Image renderOrThrow(const ql3d::Scene3D& scene, const ql3d::RouteData* route,
                    const std::vector<ql3d::FrameSettings>& frames, const std::string& name,
                    ql3d::RenderTimings* timings) {
    std::string message;
    Image image = renderImage(sharedRenderer(), scene, route, frames, name, timings, &message);
    if (image.pixels.empty()) throw std::runtime_error(message);
    return image;
}

std::string writePng(const Image& image, const std::string& name) {
    const std::string path = "render-" + name + ".png";
    std::vector<png_byte> pixels(static_cast<std::size_t>(image.width) * image.height * 4);
    png_byte* out = pixels.data();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x, out += 4) {
            const auto p = image.at(x, y);
            const float a = std::clamp(p[3], 0.0f, 1.0f);
            for (int c = 0; c < 4; ++c) {
                // The output is un-premultiplied, and zero alpha gives black. For example, (0.25,
                // 0, 0, 0.5) becomes red 0.5, which lround turns into 128.
                const float v = c == 3 ? a : (a > 0.0f ? p[c] / a : 0.0f);
                out[c] = static_cast<png_byte>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    // libpng's simplified interface: it reports failures itself, without setjmp in our frame.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    const bool written =
        png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    // The png_image is released whether or not the write succeeded.
    png_image_free(&png);
    // An empty path means nothing was written.
    return written ? path : std::string();
}

std::array<double, 3> neutralTonemap(std::array<double, 3> c) {
    const double peak = std::max({c[0], c[1], c[2]});
    // Colours whose brightest channel is below the 0.76 knee pass through unchanged.
    if (peak < 0.76) return c;
    const double d = 0.24;
    // Example: a peak of 1.0 gives newPeak = 1 - 0.0576 / 0.48 = 0.88, then g = 1 - 1 / 1.018 ≈
    // 0.0177, which blends the colour slightly towards grey.
    const double newPeak = 1.0 - d * d / (peak + d - 0.76);
    const double g = 1.0 - 1.0 / (0.15 * (peak - newPeak) + 1.0);
    for (double& v : c) v = v * newPeak / peak * (1.0 - g) + newPeak * g;
    return c;
}

double srgbEncode(double c) {
    c = std::clamp(c, 0.0, 1.0);
    // Values are clamped before the piecewise sRGB curve, with its linear segment near zero.
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double srgbDecode(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

GeneratedTown generatedTown(const std::string& folderName, std::string* message,
                            std::size_t stations) {
    GeneratedTown town;
    // The town owns the temporary folder, so the generated files stay as long as the returned town
    // does.
    town.dir = std::make_unique<TempDir>(folderName);
    RouteOptions options;
    options.stations = stations;
    const RoutePackage trip = generateRoutePackage(town.dir->path() / "trip", options);
    auto package = std::make_shared<ql3d::Package3D>();
    // On a failed load, the returned town has its folder but a null scene and route.
    if (!package->load(trip.basemap.folder.string(), message)) return town;
    town.scene = ql3d::Scene3D::build(package, message);
    // The route is loaded only against a built scene, so a null scene leaves the route null too.
    if (town.scene)
        town.route = ql3d::loadImportedRoute(*town.scene, trip.routeFile.string(), message);
    return town;
}

}  // namespace qltest
