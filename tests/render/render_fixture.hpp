#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/renderer.hpp"
#include "ql3d/route/route_data.hpp"
#include "ql3d/scene3d.hpp"
#include "qltest/temp_dir.hpp"

namespace qltest {

// A camera at eye looking at target (z up) with the renderer's reverse-depth projection: the
// matrices resolveFrame would make, for scenes built by hand.
void aimCamera(ql3d::FrameSettings& frame, const ql3d::Vec3& eye, const ql3d::Vec3& target,
               double fovDegrees);

// A frame of the given size with the sun at an elevation (degrees) from the south-west, look
// "Hell" at full sun strength, no fog, exposure 1, no vignette, nothing of the route.
ql3d::FrameSettings plainFrame(int width, int height, double sunElevation);

// A flat square of terrain at height 0, half side half metres, as the only geometry.
std::shared_ptr<ql3d::Scene3D> flatScene(double half);

// The pixel (column, row from the top) where a world point appears; false behind the camera.
bool projectToPixel(const ql3d::FrameSettings& frame, const ql3d::Vec3& p, double* column,
                    double* row);

// An RGBA float image of the renderer's output.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;  // rows top first, 4 floats a pixel
    std::array<float, 4> at(int column, int row) const;
};

// Renders the frames into an image (an empty one with the reason in message when the render
// fails) and writes it as a PNG named after the test's picture.
Image renderImage(ql3d::Renderer& renderer, const ql3d::Scene3D& scene,
                  const ql3d::RouteData* route, const std::vector<ql3d::FrameSettings>& frames,
                  const std::string& name, ql3d::RenderTimings* timings, std::string* message);

// The process's renderer; throws with its message when there is none.
ql3d::Renderer& sharedRenderer();

// renderImage through the shared renderer; throws with the reason when the render fails.
Image renderOrThrow(const ql3d::Scene3D& scene, const ql3d::RouteData* route,
                    const std::vector<ql3d::FrameSettings>& frames, const std::string& name,
                    ql3d::RenderTimings* timings = nullptr);

// Writes the image as an 8-bit PNG (un-premultiplied) into the working folder, for a person to
// look at; returns the path.
std::string writePng(const Image& image, const std::string& name);

// CPU mirrors of the final pass's formulas.
std::array<double, 3> neutralTonemap(std::array<double, 3> c);
double srgbEncode(double c);
double srgbDecode(double c);
double smoothstep(double e0, double e1, double x);

// The generated town with its road route through that many stations, written into a temporary
// folder of that name; scene or route null (with the reason in message) when it does not load.
struct GeneratedTown {
    std::unique_ptr<TempDir> dir;
    std::shared_ptr<const ql3d::Scene3D> scene;
    std::shared_ptr<const ql3d::RouteData> route;
};
GeneratedTown generatedTown(const std::string& folderName, std::string* message,
                            std::size_t stations = 3);

}  // namespace qltest
