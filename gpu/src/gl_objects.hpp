/*
 * GL objects bundled with the GlWorker that made them. Each class stores a GL object name beside a
 * shared pointer to that worker, so the worker's thread and context stay alive as long as any such
 * object exists. The destructors are declared here and defined elsewhere. GlLibrary is the
 * exception: it keeps no worker and holds its GlFunction objects instead.
 */
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "gl_worker.hpp"
#include "gpu/resources.hpp"

namespace gpu {

class GlBuffer final : public Buffer {
  public:
    // name is a GL buffer object that already exists. length is stored as given and returned by
    // length() without any GL call.
    GlBuffer(std::shared_ptr<GlWorker> worker, GLuint name, std::size_t length)
        : worker_(std::move(worker)), name_(name), length_(length) {}
    ~GlBuffer() override;
    std::size_t length() const override { return length_; }
    GLuint name() const { return name_; }

  private:
    // As long as this pointer is held, the GlWorker cannot be destroyed, so its thread and EGL
    // context outlive this buffer.
    std::shared_ptr<GlWorker> worker_;
    GLuint name_;
    std::size_t length_;
};

class GlTexture final : public Texture {
  public:
    // The descriptor goes to the Texture base. Only the GL name is kept here.
    GlTexture(std::shared_ptr<GlWorker> worker, GLuint name, const TextureDescriptor& d)
        : Texture(d), worker_(std::move(worker)), name_(name) {}
    ~GlTexture() override;
    void replaceRegion(int x, int y, int width, int height, const void* bytes,
                       std::size_t bytesPerRow) override;
    void getBytes(void* bytes, std::size_t bytesPerRow, int x, int y, int width,
                  int height) const override;
    GLuint name() const { return name_; }

  private:
    std::shared_ptr<GlWorker> worker_;
    GLuint name_;
};

class GlFunction final : public Function {
  public:
    // shader is a compiled GL shader object. The name and stage belong to the Function base, not
    // to GL.
    GlFunction(std::shared_ptr<GlWorker> worker, std::string name, FunctionStage stage,
               GLuint shader)
        : Function(std::move(name), stage), worker_(std::move(worker)), shader_(shader) {}
    ~GlFunction() override;
    GLuint shader() const { return shader_; }

  private:
    std::shared_ptr<GlWorker> worker_;
    GLuint shader_;
};

class GlLibrary final : public Library {
  public:
    // The functions are shared pointers, so each one stays alive at least as long as this library.
    // The library holds no worker of its own.
    explicit GlLibrary(std::vector<std::shared_ptr<const GlFunction>> functions)
        : functions_(std::move(functions)) {}
    std::shared_ptr<const Function> newFunctionWithName(const std::string& name) const override;

  private:
    std::vector<std::shared_ptr<const GlFunction>> functions_;
};

class GlRenderPipelineState final : public RenderPipelineState {
  public:
    // A pipeline is a program plus a vertex array object. Both are names on the worker's context,
    // and both are reached through this one object.
    GlRenderPipelineState(std::shared_ptr<GlWorker> worker, const RenderPipelineDescriptor& d,
                          GLuint program, GLuint vertexArray)
        : RenderPipelineState(d), worker_(std::move(worker)), program_(program),
          vertexArray_(vertexArray) {}
    ~GlRenderPipelineState() override;
    GLuint program() const { return program_; }
    GLuint vertexArray() const { return vertexArray_; }

  private:
    std::shared_ptr<GlWorker> worker_;
    GLuint program_;
    GLuint vertexArray_;
};

class GlSamplerState final : public SamplerState {
  public:
    // The descriptor goes to SamplerState. name is the GL sampler object.
    GlSamplerState(std::shared_ptr<GlWorker> worker, const SamplerDescriptor& d, GLuint name)
        : SamplerState(d), worker_(std::move(worker)), name_(name) {}
    ~GlSamplerState() override;
    GLuint name() const { return name_; }

  private:
    std::shared_ptr<GlWorker> worker_;
    GLuint name_;
};

// Uniform block slots: vertex slot n and fragment slot n are both uniform binding n.
inline constexpr unsigned kSlotCount = 8;

// Drains all pending GL errors; true when one of them was GL_OUT_OF_MEMORY or another error.
bool glFailed();

}  // namespace gpu
