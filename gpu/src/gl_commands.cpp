/*
 * Implements the OpenGL command queue, command buffers and render encoders, which issue GL calls
 * at once as commands are encoded. A queue makes command buffers, and each buffer makes one
 * encoder per render pass. Each encoder builds a framebuffer from the pass's attachments, clears
 * what the pass asks, and before every draw pushes the recorded pipeline, depth-stencil, vertex,
 * texture and sampler state into GL. Encoders report failures to their buffer through fail, which
 * sets its status to Error. Timestamp queries bracket the buffer from creation to commit, and
 * waitUntilCompleted reads them after glFinish, together with GL's reset and error state.
 */
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "gl_device.hpp"
#include "gl_formats.hpp"
#include "gl_objects.hpp"

namespace gpu {

namespace {

// Texture and sampler slots the encoder keeps. Setters ignore higher slots, and prepare binds
// texture units 0 to 7.
constexpr unsigned kTextureSlots = 8;

class GlCommandBuffer;

class GlRenderCommandEncoder final : public RenderCommandEncoder {
  public:
    GlRenderCommandEncoder(GlDevice& device, GlCommandBuffer& owner,
                           const RenderPassDescriptor& pass);
    // Destroying an encoder ends its pass, resolving and deleting the framebuffer. After an
    // explicit endEncoding this call does nothing.
    ~GlRenderCommandEncoder() override { endEncoding(); }

    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& p) override {
        // A pipeline of another type casts to null, and draws are then dropped because prepare
        // needs a pipeline.
        pipeline_ = std::dynamic_pointer_cast<GlRenderPipelineState>(p);
    }
    void setDepthStencilState(const std::shared_ptr<DepthStencilState>& s) override {
        depth_ = s;
    }
    void setVertexBuffer(const std::shared_ptr<Buffer>& b, std::size_t offset,
                         unsigned slot) override {
        // Vertex data has only slot 0; other slots are ignored.
        if (slot != 0) return;
        vertexBuffer_ = std::dynamic_pointer_cast<GlBuffer>(b);
        vertexOffset_ = offset;
    }
    void setVertexBytes(const void* bytes, std::size_t length, unsigned slot) override {
        // Vertex and fragment bytes make the same call, so both stages write the same binding at a
        // given slot. Slots at or past kSlotCount are ignored.
        if (slot < kSlotCount) device_.uniforms().bind(bytes, length, slot);
    }
    void setFragmentBytes(const void* bytes, std::size_t length, unsigned slot) override {
        if (slot < kSlotCount) device_.uniforms().bind(bytes, length, slot);
    }
    void setFragmentTexture(const std::shared_ptr<Texture>& t, unsigned slot) override {
        if (slot < kTextureSlots) textures_[slot] = std::dynamic_pointer_cast<GlTexture>(t);
    }
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& s, unsigned slot) override {
        if (slot < kTextureSlots) samplers_[slot] = std::dynamic_pointer_cast<GlSamplerState>(s);
    }
    void drawPrimitives(PrimitiveType type, std::size_t start, std::size_t count) override {
        // prepare applies all recorded state before each draw; when it fails, the draw is dropped.
        if (!prepare() || count == 0) return;
        glDrawArrays(glPrimitive(type), static_cast<GLint>(start), static_cast<GLsizei>(count));
    }
    void drawIndexedPrimitives(PrimitiveType type, std::size_t count,
                               const std::shared_ptr<Buffer>& indexBuffer,
                               std::size_t offset) override {
        auto indices = std::dynamic_pointer_cast<GlBuffer>(indexBuffer);
        if (!indices || count == 0 || !prepare()) return;
        // The index buffer is attached to the pipeline's vertex array. offset is a byte offset
        // into it, at 4 bytes per index, so index 10 starts at offset 40.
        glVertexArrayElementBuffer(pipeline_->vertexArray(), indices->name());
        glDrawElements(glPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(offset));
    }
    void endEncoding() override;

  private:
    bool prepare();

    GlDevice& device_;
    GlCommandBuffer& owner_;
    RenderPassDescriptor pass_;
    GLuint framebuffer_ = 0;
    bool ended_ = false;
    bool valid_ = false;
    std::shared_ptr<GlRenderPipelineState> pipeline_;
    std::shared_ptr<DepthStencilState> depth_;
    std::shared_ptr<GlBuffer> vertexBuffer_;
    std::size_t vertexOffset_ = 0;
    std::array<std::shared_ptr<GlTexture>, kTextureSlots> textures_;
    std::array<std::shared_ptr<GlSamplerState>, kTextureSlots> samplers_;
};

class GlCommandBuffer final : public CommandBuffer {
  public:
    explicit GlCommandBuffer(GlDevice& device) : device_(device) {
        // The first timestamp is taken here, at creation, and the second at commit.
        glCreateQueries(GL_TIMESTAMP, 2, queries_.data());
        glQueryCounter(queries_[0], GL_TIMESTAMP);
    }
    ~GlCommandBuffer() override {
        // The lambda captures copies of the query names, because the buffer is gone by the time
        // the worker runs it.
        device_.worker()->release([q = queries_, marks = marks_] {
            glDeleteQueries(2, q.data());
            if (!marks.empty()) glDeleteQueries(static_cast<GLsizei>(marks.size()), marks.data());
        });
    }
    std::unique_ptr<RenderCommandEncoder> renderCommandEncoder(
        const RenderPassDescriptor& pass) override {
        return std::make_unique<GlRenderCommandEncoder>(device_, *this, pass);
    }
    void commit() override {
        // Only the first commit records the end time and flushes.
        if (status_ != CommandBufferStatus::NotCommitted) return;
        glQueryCounter(queries_[1], GL_TIMESTAMP);
        glFlush();
        status_ = CommandBufferStatus::Committed;
    }
    void waitUntilCompleted() override {
        // Waiting before commit, or a second time, leaves status and times unchanged.
        if (status_ != CommandBufferStatus::Committed) return;
        glFinish();
        // A reset or a pending GL error marks the buffer failed; fail keeps only the first
        // message.
        if (glGetGraphicsResetStatus() != GL_NO_ERROR) fail("the GPU was reset");
        const GLenum e = glGetError();
        if (e == GL_OUT_OF_MEMORY) {
            fail("out of GPU memory");
        } else if (e != GL_NO_ERROR) {
            // Forty bytes hold the prefix, the hex code and the terminator. GL_INVALID_OPERATION,
            // for example, gives "OpenGL error 0x0502".
            char text[40];
            std::snprintf(text, sizeof text, "OpenGL error 0x%04x", e);
            fail(text);
        }
        glFailed();
        GLuint64 t0 = 0, t1 = 0;
        // After glFinish the results are ready. GL reports nanoseconds, so 1500000000 becomes 1.5
        // seconds.
        glGetQueryObjectui64v(queries_[0], GL_QUERY_RESULT, &t0);
        glGetQueryObjectui64v(queries_[1], GL_QUERY_RESULT, &t1);
        start_ = static_cast<double>(t0) * 1e-9;
        end_ = static_cast<double>(t1) * 1e-9;
        // Marks are read in creation order, so markTimes_[i] answers the index i that addTimestamp
        // returned.
        for (GLuint q : marks_) {
            GLuint64 t = 0;
            glGetQueryObjectui64v(q, GL_QUERY_RESULT, &t);
            markTimes_.push_back(static_cast<double>(t) * 1e-9);
        }
        // An error found above, or reported earlier by an encoder, keeps the status at Error.
        if (status_ != CommandBufferStatus::Error) status_ = CommandBufferStatus::Completed;
    }
    CommandBufferStatus status() const override { return status_; }
    std::string errorDescription() const override { return error_; }
    double gpuStartTime() const override { return start_; }
    double gpuEndTime() const override { return end_; }
    // The query records the GPU time when the stream reaches this point. Its value is read only in
    // waitUntilCompleted, so timestamp returns 0 before then.
    std::size_t addTimestamp() override {
        GLuint q = 0;
        glCreateQueries(GL_TIMESTAMP, 1, &q);
        glQueryCounter(q, GL_TIMESTAMP);
        marks_.push_back(q);
        return marks_.size() - 1;
    }
    double timestamp(std::size_t index) const override {
        return index < markTimes_.size() ? markTimes_[index] : 0.0;
    }

    // Every call sets Error, but the description stays the first message given.
    void fail(const std::string& what) {
        if (error_.empty()) error_ = what;
        status_ = CommandBufferStatus::Error;
    }

  private:
    GlDevice& device_;
    std::array<GLuint, 2> queries_{};
    std::vector<GLuint> marks_;
    std::vector<double> markTimes_;
    CommandBufferStatus status_ = CommandBufferStatus::NotCommitted;
    std::string error_;
    double start_ = 0.0;
    double end_ = 0.0;
};

GlRenderCommandEncoder::GlRenderCommandEncoder(GlDevice& device, GlCommandBuffer& owner,
                                               const RenderPassDescriptor& pass)
    : device_(device), owner_(owner), pass_(pass) {
    // Attachments of other texture types cast to null and count as absent.
    auto colour = std::dynamic_pointer_cast<GlTexture>(pass.colourAttachment0.texture);
    auto depth = std::dynamic_pointer_cast<GlTexture>(pass.depthAttachment.texture);
    auto stencil = std::dynamic_pointer_cast<GlTexture>(pass.stencilAttachment.texture);
    // The first attachment present, taken as colour, then depth, then stencil, sets the viewport
    // size.
    const Texture* any =
        colour ? static_cast<Texture*>(colour.get()) : (depth ? depth.get() : stencil.get());
    if (!any) {
        owner_.fail("render pass without attachments");
        return;
    }
    // The framebuffer lives only for this pass and is deleted in endEncoding.
    glCreateFramebuffers(1, &framebuffer_);
    if (colour) {
        glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, colour->name(), 0);
        glNamedFramebufferDrawBuffer(framebuffer_, GL_COLOR_ATTACHMENT0);
    } else {
        // Without colour, draws write only depth and stencil.
        glNamedFramebufferDrawBuffer(framebuffer_, GL_NONE);
    }
    // Reading stays off until endEncoding selects the colour attachment for a resolve.
    glNamedFramebufferReadBuffer(framebuffer_, GL_NONE);
    if (depth) glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, depth->name(), 0);
    // One texture may be both: its depth and its stencil then attach to their own points.
    if (stencil) glNamedFramebufferTexture(framebuffer_, GL_STENCIL_ATTACHMENT, stencil->name(), 0);
    // On an incomplete pass, valid_ stays false. Every draw is then dropped, and endEncoding skips
    // the resolve and invalidation but still deletes the framebuffer.
    if (glCheckNamedFramebufferStatus(framebuffer_, GL_DRAW_FRAMEBUFFER) !=
        GL_FRAMEBUFFER_COMPLETE) {
        owner_.fail("incomplete render pass");
        return;
    }
    valid_ = true;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, any->width(), any->height());
    // Scissor and culling stay off for the whole pass; no encoder call turns them on.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    if (colour && pass.colourAttachment0.loadAction == LoadAction::Clear) {
        const auto& c = pass.colourAttachment0.clearColour;
        const GLfloat value[4] = {static_cast<GLfloat>(c[0]), static_cast<GLfloat>(c[1]),
                                  static_cast<GLfloat>(c[2]), static_cast<GLfloat>(c[3])};
        // Clears obey the write masks, and draws of an earlier pass may have left depth or stencil
        // writes off, so each mask is opened first.
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearNamedFramebufferfv(framebuffer_, GL_COLOR, 0, value);
    }
    if (depth && pass.depthAttachment.loadAction == LoadAction::Clear) {
        const GLfloat value = static_cast<GLfloat>(pass.depthAttachment.clearDepth);
        glDepthMask(GL_TRUE);
        glClearNamedFramebufferfv(framebuffer_, GL_DEPTH, 0, &value);
    }
    if (stencil && pass.stencilAttachment.loadAction == LoadAction::Clear) {
        // Only the low 8 bits fit the stencil, so a clear value of 0x1FF clears to 0xFF.
        const GLint value = static_cast<GLint>(pass.stencilAttachment.clearStencil & 0xFFu);
        glStencilMask(0xFFu);  // the clear writes only the bits of the write mask
        glClearNamedFramebufferiv(framebuffer_, GL_STENCIL, 0, &value);
    }
}

bool GlRenderCommandEncoder::prepare() {
    // All state is set again for every draw, because the encoder keeps no record of what GL
    // already holds.
    if (!valid_ || ended_ || !pipeline_) return false;
    const RenderPipelineDescriptor& d = pipeline_->descriptor();
    glUseProgram(pipeline_->program());
    glBindVertexArray(pipeline_->vertexArray());
    // With no attributes the program makes its own vertices, so no vertex buffer is needed.
    if (!d.vertexAttributes.empty()) {
        if (!vertexBuffer_) return false;
        glVertexArrayVertexBuffer(pipeline_->vertexArray(), 0, vertexBuffer_->name(),
                                  static_cast<GLintptr>(vertexOffset_),
                                  static_cast<GLsizei>(d.vertexStride));
    }
    const ColourAttachmentDescriptor& c = d.colourAttachment0;
    if (c.blendingEnabled) {
        glEnablei(GL_BLEND, 0);
        glBlendEquationi(0, GL_FUNC_ADD);
        glBlendFuncSeparatei(0, glBlend(c.sourceRGBBlendFactor), glBlend(c.destinationRGBBlendFactor),
                             glBlend(c.sourceAlphaBlendFactor),
                             glBlend(c.destinationAlphaBlendFactor));
    } else {
        glDisablei(GL_BLEND, 0);
    }
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Without a depth-stencil state, the default descriptor applies: the test always passes and
    // nothing is written.
    if (pass_.depthAttachment.texture) {
        const DepthStencilDescriptor dd = depth_ ? depth_->descriptor() : DepthStencilDescriptor{};
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(glCompare(dd.depthCompareFunction));
        glDepthMask(dd.depthWriteEnabled ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (pass_.stencilAttachment.texture) {
        const DepthStencilDescriptor dd = depth_ ? depth_->descriptor() : DepthStencilDescriptor{};
        glEnable(GL_STENCIL_TEST);
        const std::pair<GLenum, const StencilDescriptor*> faces[] = {
            {GL_FRONT, &dd.frontFaceStencil}, {GL_BACK, &dd.backFaceStencil}};
        for (const auto& [face, sd] : faces) {
            // The reference value is always 0, as the encoder has no way to set another.
            glStencilFuncSeparate(face, glCompare(sd->stencilCompareFunction), 0, sd->readMask);
            glStencilOpSeparate(face, glStencilOperation(sd->stencilFailureOperation),
                                glStencilOperation(sd->depthFailureOperation),
                                glStencilOperation(sd->depthStencilPassOperation));
            glStencilMaskSeparate(face, sd->writeMask);
        }
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    for (unsigned i = 0; i < kTextureSlots; ++i) {
        // An empty slot keeps whatever texture an earlier draw bound to that unit.
        if (!textures_[i]) continue;
        glBindTextureUnit(i, textures_[i]->name());
        // A slot without its own sampler takes sampler 0. With neither, binding sampler 0 makes GL
        // use the texture's own parameters.
        const GlSamplerState* s = samplers_[i] ? samplers_[i].get() : samplers_[0].get();
        glBindSampler(i, s ? s->name() : 0);
    }
    return true;
}

void GlRenderCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    // A pass without attachments never created a framebuffer, so there is nothing to resolve or
    // delete.
    if (framebuffer_ == 0) return;
    const RenderPassColourAttachment& c = pass_.colourAttachment0;
    auto resolve = std::dynamic_pointer_cast<GlTexture>(c.resolveTexture);
    // The blit covers the resolve texture's size, from the multisample colour attachment into a
    // temporary framebuffer around the resolve texture.
    if (valid_ && c.storeAction == StoreAction::MultisampleResolve && resolve) {
        GLuint target = 0;
        glCreateFramebuffers(1, &target);
        glNamedFramebufferTexture(target, GL_COLOR_ATTACHMENT0, resolve->name(), 0);
        glNamedFramebufferDrawBuffer(target, GL_COLOR_ATTACHMENT0);
        glNamedFramebufferReadBuffer(framebuffer_, GL_COLOR_ATTACHMENT0);
        const int w = resolve->width(), h = resolve->height();
        glBlitNamedFramebuffer(framebuffer_, target, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
        glDeleteFramebuffers(1, &target);
    }
    // Attachments not stored need not be written back to memory on tiled GPUs.
    if (valid_ && pass_.depthAttachment.texture &&
        pass_.depthAttachment.storeAction == StoreAction::DontCare) {
        const GLenum attachment = GL_DEPTH_ATTACHMENT;
        glInvalidateNamedFramebufferData(framebuffer_, 1, &attachment);
    }
    if (valid_ && pass_.stencilAttachment.texture &&
        pass_.stencilAttachment.storeAction == StoreAction::DontCare) {
        const GLenum attachment = GL_STENCIL_ATTACHMENT;
        glInvalidateNamedFramebufferData(framebuffer_, 1, &attachment);
    }
    if (valid_ && c.texture && c.storeAction == StoreAction::DontCare) {
        const GLenum attachment = GL_COLOR_ATTACHMENT0;
        glInvalidateNamedFramebufferData(framebuffer_, 1, &attachment);
    }
    // Zeroing framebuffer_ records that the pass's GL object is gone.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
}

class GlCommandQueue final : public CommandQueue {
  public:
    explicit GlCommandQueue(GlDevice& device) : device_(device) {}
    std::unique_ptr<CommandBuffer> commandBuffer() override {
        // Each buffer takes its start timestamp when made here, so its GPU start time counts from
        // this call.
        return std::make_unique<GlCommandBuffer>(device_);
    }

  private:
    GlDevice& device_;
};

}  // namespace

// The queue, and every buffer and encoder made from it, hold the device by reference, so the
// device must outlive them all.
std::unique_ptr<CommandQueue> makeGlCommandQueue(GlDevice& device) {
    return std::make_unique<GlCommandQueue>(device);
}

}  // namespace gpu
