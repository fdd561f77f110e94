/*
 * Implements the OpenGL device. At construction it uses the worker to read the renderer name, the
 * largest texture size and the sample counts that all attachment formats share, and then it
 * creates the uniform ring. The factory methods turn descriptors into GL objects and check whether
 * creation worked; when it fails they delete what they made and return null. The wrappers they
 * return hold the worker. Libraries are built by scanning the source for stage markers and
 * compiling the whole source once per entry, with a header that defines the stage and the entry
 * name. The uniform ring packs constant blocks at aligned offsets in one buffer.
 */
#include "gl_device.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gl_formats.hpp"
#include "gl_objects.hpp"

namespace gpu {

// The alignment stays 256 if the query writes nothing and is never below 16. The buffer gets size_
// bytes of stream storage with no initial contents.
GlUniformRing::GlUniformRing() {
    GLint align = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    alignment_ = static_cast<std::size_t>(std::max(align, 16));
    glCreateBuffers(1, &buffer_);
    glNamedBufferData(buffer_, static_cast<GLsizeiptr>(size_), nullptr, GL_STREAM_DRAW);
}

GlUniformRing::~GlUniformRing() { glDeleteBuffers(1, &buffer_); }

// Null, empty or over-64 KiB blocks are ignored before any state changes. bound_ keeps each
// binding's latest bytes so they can be placed again after the storage is replaced. Example:
// offset_ is 1,048,320 and a 512-byte block arrives; 1,048,832 exceeds 1,048,576, so the storage
// is respecified and offset_ goes back to 0. The other bindings are copied first, and then this
// block is copied.
void GlUniformRing::bind(const void* bytes, std::size_t length, unsigned binding) {
    if (!bytes || length == 0 || length > 65536) return;
    if (bound_.size() <= binding) bound_.resize(binding + 1);
    const auto* b = static_cast<const unsigned char*>(bytes);
    bound_[binding].assign(b, b + length);
    if (offset_ + length > size_) {
        glNamedBufferData(buffer_, static_cast<GLsizeiptr>(size_), nullptr, GL_STREAM_DRAW);
        offset_ = 0;
        // The binding being set is skipped here because it is placed once, with its new bytes,
        // after the loop.
        for (std::size_t i = 0; i < bound_.size(); ++i)
            if (i != binding && !bound_[i].empty())
                place(bound_[i].data(), bound_[i].size(), static_cast<unsigned>(i));
    }
    place(bytes, length, binding);
}

// Writes at offset_ and binds exactly that range. offset_ then advances by the length rounded up
// to alignment_, so the next range starts aligned; for example, 100 bytes with an alignment of 256
// moves offset_ by 256.
void GlUniformRing::place(const void* bytes, std::size_t length, unsigned binding) {
    glNamedBufferSubData(buffer_, static_cast<GLintptr>(offset_), static_cast<GLsizeiptr>(length),
                         bytes);
    glBindBufferRange(GL_UNIFORM_BUFFER, binding, buffer_, static_cast<GLintptr>(offset_),
                      static_cast<GLsizeiptr>(length));
    offset_ += (length + alignment_ - 1) / alignment_ * alignment_;
}

namespace {

// The list is capped at 64 entries. A count of zero or less gives an empty vector, and the second
// query is skipped.
std::vector<int> sampleCountsOf(GLenum internalFormat) {
    GLint count = 0;
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internalFormat, GL_NUM_SAMPLE_COUNTS, 1,
                          &count);
    std::vector<GLint> counts(static_cast<std::size_t>(std::clamp(count, 0, 64)));
    if (!counts.empty())
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internalFormat, GL_SAMPLES,
                              static_cast<GLsizei>(counts.size()), counts.data());
    return {counts.begin(), counts.end()};
}

// The length from GL includes the terminating null. Trailing nulls and newlines are stripped so
// the log can be joined into longer messages.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Does the same trimming as shaderLog, for a program's link log.
std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

struct Entry {
    std::string name;
    FunctionStage stage;
};

// Entries are the names after "#ifdef VERTEX_" and "#ifdef FRAGMENT_", in source order.
std::vector<Entry> findEntries(std::string_view source) {
    std::vector<Entry> entries;
    const std::pair<std::string_view, FunctionStage> kinds[] = {
        {"#ifdef VERTEX_", FunctionStage::Vertex}, {"#ifdef FRAGMENT_", FunctionStage::Fragment}};
    std::size_t pos = 0;
    // Scans the source one line at a time. Leading spaces and tabs are skipped, so a marker counts
    // only when it opens a line.
    while (pos < source.size()) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) line.remove_prefix(first);
        for (const auto& [prefix, stage] : kinds) {
            if (line.substr(0, prefix.size()) != prefix) continue;
            std::string_view rest = line.substr(prefix.size());
            std::size_t n = 0;
            // The name is the run of letters, digits and underscores after the prefix. A prefix
            // followed by a space gives n == 0, and that line is skipped.
            while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) ||
                                       rest[n] == '_'))
                ++n;
            if (n == 0) continue;
            std::string name(rest.substr(0, n));
            // A repeated name with the same stage is kept once. The same name may still appear
            // once for each stage.
            const bool seen = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
                return e.name == name && e.stage == stage;
            });
            if (!seen) entries.push_back({name, stage});
        }
        // On a final line with no newline, end equals source.size(), so pos moves past the end and
        // the loop stops.
        pos = end + 1;
    }
    return entries;
}

}  // namespace

GlDevice::GlDevice(std::shared_ptr<GlWorker> worker) : worker_(std::move(worker)) {
    // Every GL query and the ring's buffer creation happen inside this worker_->run callback.
    worker_->run([this] {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        name_ = renderer ? renderer : "OpenGL";
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
        // Counts that colour, depth, and depth with stencil all offer.
        const std::vector<int> colour = sampleCountsOf(GL_RGBA16F);
        const std::vector<int> depth = sampleCountsOf(GL_DEPTH_COMPONENT32F);
        const std::vector<int> stencil = sampleCountsOf(GL_DEPTH32F_STENCIL8);
        const auto offers = [](const std::vector<int>& counts, int c) {
            return std::find(counts.begin(), counts.end(), c) != counts.end();
        };
        // Keeps colour's order and only the counts that depth and stencil also list. Example:
        // colour {8,4,2}, depth {4,2} and stencil {8,4} give {4}.
        for (int c : colour)
            if (offers(depth, c) && offers(stencil, c)) sampleCounts_.push_back(c);
        uniforms_ = std::make_unique<GlUniformRing>();
    });
}

GlDevice::~GlDevice() {
    // The ring owns a GL buffer, so it is destroyed through the worker while worker_ is still
    // held.
    worker_->run([this] { uniforms_.reset(); });
}

void GlDevice::perform(const std::function<void()>& work) { worker_->run(work); }

std::unique_ptr<CommandQueue> GlDevice::newCommandQueue() { return makeGlCommandQueue(*this); }

// Compiles the full source once for each entry. Failed entries add their log, prefixed with the
// entry name, and compiling continues, so one call reports every error. Functions that compiled
// before a failure are released with the vector, and their destructors queue the shader deletes.
std::shared_ptr<Library> GlDevice::newLibraryWithSource(std::string_view source,
                                                        std::string* error) {
    std::vector<std::shared_ptr<const GlFunction>> functions;
    std::string log;
    for (const Entry& entry : findEntries(source)) {
        const bool vertex = entry.stage == FunctionStage::Vertex;
        const std::string header = std::string("#version 450 core\n#define ") +
                                   (vertex ? "VERTEX\n#define VERTEX_" : "FRAGMENT\n#define FRAGMENT_") +
                                   entry.name + "\n#line 1\n";
        const GLuint shader = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const GLchar* parts[] = {header.c_str(), source.data()};
        const GLint lengths[] = {static_cast<GLint>(header.size()),
                                 static_cast<GLint>(source.size())};
        glShaderSource(shader, 2, parts, lengths);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            log += entry.name + ": " + shaderLog(shader) + "\n";
            glDeleteShader(shader);
            continue;
        }
        functions.push_back(
            std::make_shared<const GlFunction>(worker_, entry.name, entry.stage, shader));
    }
    // The result is null if any entry failed or none was found. The error text is either the
    // collected log without its final newline or "no entry points".
    if (!log.empty() || functions.empty() || source.size() > 0x7fffffffu) {
        if (error) *error = log.empty() ? "no entry points" : log.substr(0, log.size() - 1);
        return nullptr;
    }
    return std::make_shared<GlLibrary>(std::move(functions));
}

std::shared_ptr<RenderPipelineState> GlDevice::newRenderPipelineState(
    const RenderPipelineDescriptor& d, std::string* error) {
    auto vs = std::dynamic_pointer_cast<const GlFunction>(d.vertexFunction);
    auto fs = std::dynamic_pointer_cast<const GlFunction>(d.fragmentFunction);
    // A vertex function is required. A fragment function is optional, but if one is given it must
    // be a GL fragment function.
    if (!vs || vs->stage() != FunctionStage::Vertex ||
        (d.fragmentFunction && (!fs || fs->stage() != FunctionStage::Fragment))) {
        if (error) *error = "invalid vertex or fragment function";
        return nullptr;
    }
    if (!supportsTextureSampleCount(d.rasterSampleCount)) {
        if (error) *error = "unsupported sample count " + std::to_string(d.rasterSampleCount);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs->shader());
    if (fs) glAttachShader(program, fs->shader());
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // The shaders are detached once linking is done. A linked program keeps working without them,
    // and the GlFunction objects still own them.
    glDetachShader(program, vs->shader());
    if (fs) glDetachShader(program, fs->shader());
    if (!ok) {
        if (error) *error = programLog(program);
        glDeleteProgram(program);
        return nullptr;
    }
    GLuint vertexArray = 0;
    glCreateVertexArrays(1, &vertexArray);
    // Every attribute reads floats from vertex buffer binding 0 at its offset. The component count
    // is 2 for Float2, 3 for Float3 and 4 for any other format.
    for (const VertexAttribute& a : d.vertexAttributes) {
        const GLint size = a.format == VertexFormat::Float2 ? 2 : a.format == VertexFormat::Float3 ? 3 : 4;
        glEnableVertexArrayAttrib(vertexArray, a.location);
        glVertexArrayAttribFormat(vertexArray, a.location, size, GL_FLOAT, GL_FALSE,
                                  static_cast<GLuint>(a.offset));
        glVertexArrayAttribBinding(vertexArray, a.location, 0);
    }
    if (glFailed()) {
        if (error) *error = "vertex layout rejected";
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
        return nullptr;
    }
    return std::make_shared<GlRenderPipelineState>(worker_, d, program, vertexArray);
}

// Creates no GL object; it only keeps the descriptor.
std::shared_ptr<DepthStencilState> GlDevice::newDepthStencilState(const DepthStencilDescriptor& d) {
    return std::make_shared<DepthStencilState>(d);
}

std::shared_ptr<SamplerState> GlDevice::newSamplerState(const SamplerDescriptor& d) {
    GLuint name = 0;
    glCreateSamplers(1, &name);
    // Linear maps to GL_LINEAR and anything else to nearest. Repeat maps to GL_REPEAT and anything
    // else to clamp-to-edge.
    const auto filter = [](SamplerFilter f) {
        return f == SamplerFilter::Linear ? GL_LINEAR : GL_NEAREST;
    };
    const auto wrap = [](AddressMode m) {
        return m == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    };
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, filter(d.minFilter));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, filter(d.magFilter));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(d.sAddressMode));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(d.tAddressMode));
    // Never turns depth comparison off here, rather than setting a comparison that always fails.
    if (d.compareFunction != CompareFunction::Never) {
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC,
                            static_cast<GLint>(glCompare(d.compareFunction)));
    }
    if (glFailed()) {
        glDeleteSamplers(1, &name);
        return nullptr;
    }
    return std::make_shared<GlSamplerState>(worker_, d, name);
}

std::shared_ptr<Texture> GlDevice::newTexture(const TextureDescriptor& d) {
    const GLenum format = glInternalFormat(d.pixelFormat);
    // Rejects unknown formats, sizes outside 1 to maxTextureSize_ and unsupported sample counts
    // before anything is created.
    if (format == GL_NONE || d.width < 1 || d.height < 1 || d.width > maxTextureSize_ ||
        d.height > maxTextureSize_ || !supportsTextureSampleCount(d.sampleCount))
        return nullptr;
    glFailed();  // earlier errors are not this texture's
    GLuint name = 0;
    // Multisample storage uses fixed sample locations. Single-sample storage has one level, and
    // GL_TEXTURE_MAX_LEVEL 0 makes it complete without mipmaps.
    if (d.sampleCount > 1) {
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &name);
        glTextureStorage2DMultisample(name, d.sampleCount, format, d.width, d.height, GL_TRUE);
    } else {
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        glTextureStorage2D(name, 1, format, d.width, d.height);
        glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, 0);
    }
    if (glFailed()) {
        glDeleteTextures(1, &name);
        return nullptr;
    }
    return std::make_shared<GlTexture>(worker_, name, d);
}

std::shared_ptr<Buffer> GlDevice::newBuffer(const void* bytes, std::size_t length) {
    // Capping at PTRDIFF_MAX keeps the GLsizeiptr cast from going negative.
    if (!bytes || length == 0 || length > static_cast<std::size_t>(PTRDIFF_MAX)) return nullptr;
    glFailed();
    GLuint name = 0;
    glCreateBuffers(1, &name);
    // The bytes are uploaded once. With storage flags 0, the buffer cannot later be mapped or
    // written with glBufferSubData.
    glNamedBufferStorage(name, static_cast<GLsizeiptr>(length), bytes, 0);
    if (glFailed()) {
        glDeleteBuffers(1, &name);
        return nullptr;
    }
    return std::make_shared<GlBuffer>(worker_, name, length);
}

bool GlDevice::supportsTextureSampleCount(int samples) const {
    // A count of 1 is always accepted. Any other count must be in the list shared by all three
    // formats.
    return samples == 1 ||
           std::find(sampleCounts_.begin(), sampleCounts_.end(), samples) != sampleCounts_.end();
}

std::shared_ptr<Device> createSystemDefaultDevice(std::string* detail) {
    std::shared_ptr<GlWorker> worker = GlWorker::start(detail);
    // Returns null when the worker cannot be started; detail is passed on to GlWorker::start.
    if (!worker) return nullptr;
    return std::make_shared<GlDevice>(std::move(worker));
}

}  // namespace gpu
