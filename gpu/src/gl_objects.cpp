/*
 * Drains GL errors, defers the deletion of GL objects owned by wrappers, looks up library
 * functions by name, and uploads or reads texture pixels. Each destructor copies its GL names into
 * a lambda given to worker_->release, so the queued delete never touches the destroyed object.
 * Texture transfers check the region and map the pixel format to a client format, type and pixel
 * size. They move the region in one call when the row pitch is a whole number of pixels, and one
 * row at a time otherwise.
 */
#include "gl_objects.hpp"

#include <cstring>

#include "gl_formats.hpp"

namespace gpu {

// Drains up to 64 queued errors so the next check starts clean, and reports whether there were
// any.
bool glFailed() {
    bool failed = false;
    for (int i = 0; i < 64; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        failed = true;
    }
    return failed;
}

GlBuffer::~GlBuffer() {
    worker_->release([n = name_] { glDeleteBuffers(1, &n); });
}

GlTexture::~GlTexture() {
    worker_->release([n = name_] { glDeleteTextures(1, &n); });
}

GlFunction::~GlFunction() {
    worker_->release([n = shader_] { glDeleteShader(n); });
}

GlRenderPipelineState::~GlRenderPipelineState() {
    worker_->release([p = program_, v = vertexArray_] {
        glDeleteProgram(p);
        glDeleteVertexArrays(1, &v);
    });
}

GlSamplerState::~GlSamplerState() {
    worker_->release([n = name_] { glDeleteSamplers(1, &n); });
}

std::shared_ptr<const Function> GlLibrary::newFunctionWithName(const std::string& name) const {
    // Returns the first match. A name that exists for both stages returns whichever was found
    // first in the source.
    for (const auto& f : functions_)
        if (f->name() == name) return f;
    return nullptr;
}

namespace {

struct ClientFormat {
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    std::size_t pixelBytes = 4;
};

ClientFormat clientFormat(PixelFormat f) {
    switch (f) {
        // pixelBytes must match format and type: the packed depth-stencil form takes 8 bytes per
        // pixel. Invalid gets the defaults, RGBA unsigned bytes at 4 bytes per pixel.
        case PixelFormat::RGBA8Unorm: return {GL_RGBA, GL_UNSIGNED_BYTE, 4};
        case PixelFormat::RGBA16Float: return {GL_RGBA, GL_HALF_FLOAT, 8};
        case PixelFormat::RGBA32Float: return {GL_RGBA, GL_FLOAT, 16};
        case PixelFormat::Depth32Float: return {GL_DEPTH_COMPONENT, GL_FLOAT, 4};
        case PixelFormat::Depth32FloatStencil8:
            return {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8};
        case PixelFormat::Invalid: break;
    }
    return {};
}

bool regionInside(const Texture& t, int x, int y, int w, int h) {
    // Checking w <= width - x instead of x + w <= width keeps the sum from overflowing int.
    // Multisample textures are refused.
    return x >= 0 && y >= 0 && w > 0 && h > 0 && w <= t.width() - x && h <= t.height() - y &&
           t.sampleCount() == 1;
}

}  // namespace

void GlTexture::replaceRegion(int x, int y, int width, int height, const void* bytes,
                              std::size_t bytesPerRow) {
    if (!bytes || !regionInside(*this, x, y, width, height)) return;
    const ClientFormat cf = clientFormat(pixelFormat());
    const std::size_t rowBytes = cf.pixelBytes * static_cast<std::size_t>(width);
    if (bytesPerRow < rowBytes) return;
    // An alignment of 1 stops GL from assuming that rows are padded to 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (bytesPerRow % cf.pixelBytes == 0) {
        // The row length is given in pixels; for example, RGBA8 with a 48-byte pitch gives 12. It
        // is reset to 0 afterwards so later uploads assume tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / cf.pixelBytes));
        glTextureSubImage2D(name_, 0, x, y, width, height, cf.format, cf.type, bytes);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    const auto* src = static_cast<const unsigned char*>(bytes);
    // Used when the pitch is not a whole number of pixels, such as 84 bytes for RGBA16Float at 8
    // bytes per pixel.
    for (int row = 0; row < height; ++row)
        glTextureSubImage2D(name_, 0, x, y + row, width, 1, cf.format, cf.type,
                            src + static_cast<std::size_t>(row) * bytesPerRow);
}

void GlTexture::getBytes(void* bytes, std::size_t bytesPerRow, int x, int y, int width,
                         int height) const {
    if (!bytes || !regionInside(*this, x, y, width, height)) return;
    const ClientFormat cf = clientFormat(pixelFormat());
    const std::size_t rowBytes = cf.pixelBytes * static_cast<std::size_t>(width);
    if (bytesPerRow < rowBytes) return;
    // Counts the bytes the destination must hold: every row but the last at full pitch, plus the
    // pixels of the last row. Example: height 3, pitch 48 and rowBytes 40 give 2×48+40=136.
    const std::size_t total = (static_cast<std::size_t>(height) - 1) * bytesPerRow + rowBytes;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A total above 2^31−1 falls through to the per-row path, so the size each call passes fits in
    // GLsizei.
    if (bytesPerRow % cf.pixelBytes == 0 && total <= 0x7fffffffu) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / cf.pixelBytes));
        glGetTextureSubImage(name_, 0, x, y, 0, width, height, 1, cf.format, cf.type,
                             static_cast<GLsizei>(total), bytes);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    // Rows that are not a whole number of pixels apart: one row at a time.
    auto* dst = static_cast<unsigned char*>(bytes);
    for (int row = 0; row < height; ++row)
        glGetTextureSubImage(name_, 0, x, y + row, 0, width, 1, 1, cf.format, cf.type,
                             static_cast<GLsizei>(rowBytes),
                             dst + static_cast<std::size_t>(row) * bytesPerRow);
}

}  // namespace gpu
