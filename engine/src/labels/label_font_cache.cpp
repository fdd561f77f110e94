#include "label_font_cache.hpp"

#include "ql3d/labels/label_render.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

namespace ql3d {

namespace {

// In the order of the label font parameter.
constexpr std::array<const char*, 5> kFontFiles = {
    "Inter.ttf", "SourceSerif4.ttf", "SpaceGrotesk.ttf", "ArchivoNarrow.ttf", "JetBrainsMono.ttf",
};

// One per process. The mutex guards everything; it is held only while a face is looked up or
// loaded and while the folder changes.
struct FontCache {
    std::mutex mutex;
    std::string directory;
    std::array<gfx::FontFace, kFontFiles.size()> faces;
    std::array<bool, kFontFiles.size()> tried{};
    std::uint64_t generation = 0;

    // A face that failed is not tried again until the folder changes.
    const gfx::FontFace& face(std::size_t index) {
        if (!tried[index]) {
            tried[index] = true;
            if (!directory.empty()) faces[index].load(directory + "/" + kFontFiles[index]);
        }
        return faces[index];
    }
};

FontCache& fontCache() {
    static FontCache cache;
    return cache;
}

}  // namespace

void setLabelFontDirectory(const std::string& directory) {
    FontCache& cache = fontCache();
    std::lock_guard lock(cache.mutex);
    if (directory == cache.directory) return;
    cache.directory = directory;
    ++cache.generation;
    for (gfx::FontFace& face : cache.faces) face.reset();
    cache.tried.fill(false);
}

std::uint64_t labelFontGeneration() {
    FontCache& cache = fontCache();
    std::lock_guard lock(cache.mutex);
    return cache.generation;
}

gfx::FontFace labelFontFace(std::int32_t font) {
    const auto index =
        static_cast<std::size_t>(std::clamp<std::int32_t>(font, 0, kFontFiles.size() - 1));
    FontCache& cache = fontCache();
    std::lock_guard lock(cache.mutex);
    const gfx::FontFace& face = cache.face(index);
    // A copy, not a reference into the slot: a new folder may empty the slot at any time.
    return face.empty() ? cache.face(0) : face;
}

}  // namespace ql3d
