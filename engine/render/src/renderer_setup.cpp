/*
 * Sets up the GPU side of a renderer: the device, a command queue, a shader library compiled from
 * source, and the shadow and screen-space pipelines with their depth states and samplers. It also
 * builds per-sample-count main pipelines on first request, sizes render targets to the output, and
 * keeps a bounded cache of uploaded vertex and index buffers. `init` fills `device` and `library`,
 * which `pipelinesFor`, the texture helpers and the uploads use afterwards. `ensureTargets`
 * records the target size that `ensureUiTargets` reads, and `releaseTargets` drops the UI layers
 * too, so they are rebuilt at the new size. `shared` keeps one process-wide renderer on the system
 * default device and remembers a first failure.
 */
#include <chrono>

#include "ql3d/route/route_data.hpp"
#include "ql3d/shader_source.hpp"
#include "renderer_impl.hpp"
#include "route_stream.hpp"

namespace ql3d {

namespace {

using Clock = std::chrono::steady_clock;

// Converts elapsed time to milliseconds through whole nanoseconds, e.g. 2,500,000 ns gives 2.5.
double msSince(Clock::time_point start) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
           1e6;
}

// The 32-byte vertex: position, normal, (u, v).
void useVertexLayout(gpu::RenderPipelineDescriptor& d) {
    d.vertexAttributes = {{0, gpu::VertexFormat::Float3, offsetof(Vertex, px)},
                          {1, gpu::VertexFormat::Float3, offsetof(Vertex, nx)},
                          {2, gpu::VertexFormat::Float2, offsetof(Vertex, u)}};
    // The stride comes from the struct's size, so the buffer must be a packed array of `Vertex`.
    d.vertexStride = sizeof(Vertex);
}

// The route vertex (RouteStreamVertex). The stream starts one group early, so element
// k + kRouteGroup is drawn vertex k, and elements k and k + 2 * kRouteGroup are the vertices
// of the same role of the points before and after it:
//
//   element   k        k + kRouteGroup      k + 2 * kRouteGroup
//   reads     prev     the vertex itself    next     (position; rise, arc, distance)
void useRouteVertexLayout(gpu::RenderPipelineDescriptor& d) {
    // `point` is the byte length of one group, so adding it to an offset read at element k reaches
    // element k + kRouteGroup.
    constexpr std::size_t point = kRouteGroup * sizeof(RouteStreamVertex);
    // Reading a Float3 that starts at `rise` takes `rise`, the next float and `along`; the assert
    // below makes sure `along` sits right after, so the third component is the distance.
    constexpr std::size_t rest = offsetof(RouteStreamVertex, rise);  // rise, arc, distance
    static_assert(offsetof(RouteStreamVertex, along) == rest + 2 * sizeof(float));
    // Attributes 0–3 and 8 read the drawn vertex (offset `point`), 4–5 the previous one (offset 0)
    // and 6–7 the next one (offset `2 * point`). The drawn vertex's reads therefore reach 2 *
    // kRouteGroup elements past its own index.
    d.vertexAttributes = {
        {0, gpu::VertexFormat::Float3, point + offsetof(RouteStreamVertex, px)},
        {1, gpu::VertexFormat::Float3, point + rest},
        {2, gpu::VertexFormat::Float2, point + offsetof(RouteStreamVertex, side)},
        {3, gpu::VertexFormat::Float2, point + offsetof(RouteStreamVertex, slopeX)},
        {4, gpu::VertexFormat::Float3, offsetof(RouteStreamVertex, px)},
        {5, gpu::VertexFormat::Float3, rest},
        {6, gpu::VertexFormat::Float3, 2 * point + offsetof(RouteStreamVertex, px)},
        {7, gpu::VertexFormat::Float3, 2 * point + rest},
        {8, gpu::VertexFormat::Float4, point + offsetof(RouteStreamVertex, clearance)}};
    d.vertexStride = sizeof(RouteStreamVertex);
}

// Sets the same factors for colour and alpha. One/One gives additive blending, and
// One/OneMinusSourceAlpha gives "over" for premultiplied colour.
void blendOver(gpu::ColourAttachmentDescriptor& c, gpu::BlendFactor source,
               gpu::BlendFactor destination) {
    c.blendingEnabled = true;
    c.sourceRGBBlendFactor = c.sourceAlphaBlendFactor = source;
    c.destinationRGBBlendFactor = c.destinationAlphaBlendFactor = destination;
}

// With `once`, a sample passes only while its stencil is 0 and raises it when it does, so that
// overlapping triangles of a translucent layer blend each sample once, whichever comes first
// (the main pass clears the stencil to 0).
std::shared_ptr<gpu::DepthStencilState> depthState(gpu::Device& device, gpu::CompareFunction f,
                                                   bool write, bool once = false) {
    // Without `once` the stencil descriptors keep their defaults, so these states leave the
    // stencil alone.
    gpu::DepthStencilDescriptor d;
    d.depthCompareFunction = f;
    d.depthWriteEnabled = write;
    if (once) {
        gpu::StencilDescriptor s;
        s.stencilCompareFunction = gpu::CompareFunction::Equal;
        // The increment runs only when both the stencil and the depth test pass, so a sample
        // rejected by depth stays at 0 and a later triangle can still claim it.
        s.depthStencilPassOperation = gpu::StencilOperation::IncrementClamp;
        d.frontFaceStencil = d.backFaceStencil = s;
    }
    return device.newDepthStencilState(d);
}

}  // namespace

// Always returns false so callers can `return fail(...)`. An empty error becomes "unbekannt", e.g.
// ("Ausgabe", "") gives "Ausgabe: unbekannt".
bool Renderer::Impl::fail(std::string* message, const std::string& what,
                          const std::string& error) {
    if (message) *message = what + ": " + (error.empty() ? std::string("unbekannt") : error);
    return false;
}

bool Renderer::Impl::init(const DeviceMaker& makeDevice, std::string* message) {
    // A missing maker and a maker that returns null both end here, before any GPU work.
    device = makeDevice ? makeDevice() : nullptr;
    if (!device) {
        if (message) *message = "Kein Metal-Geraet verfuegbar";
        return false;
    }
    bool ok = false;
    // All setup runs inside `perform`, and `ok` turns true only on the last line of the lambda.
    // Any early return inside it leaves `init` returning false, and `ok` is read only after
    // `perform` returns.
    device->perform([&] {
        deviceName = device->name();
        queue = device->newCommandQueue();

        // The compile time is recorded even when compilation fails.
        const auto start = Clock::now();
        std::string error;
        library = device->newLibraryWithSource(kShaderSource, &error);
        compileMs = msSince(start);
        if (!library) {
            if (message)
                *message = "Shader uebersetzen fehlgeschlagen: " +
                           (error.empty() ? std::string("unbekannt") : error);
            return;
        }

        // Yields null for a name the library lacks; each build below checks for that before asking
        // for a pipeline.
        const auto fn = [&](const char* name) { return library->newFunctionWithName(name); };
        // One row per screen-space pipeline. `field` is the member to fill, `additive` and `over`
        // choose the blending, and `word` names the pipeline in the error message.
        struct Screen {
            std::shared_ptr<gpu::RenderPipelineState>* field;
            const char* vertex;
            const char* fragment;
            gpu::PixelFormat colour;
            bool additive;
            bool over;
            const char* word;
        };
        // Depth only: no fragment function and no colour attachment, in the same Depth32Float
        // format as `shadowMap`.
        gpu::RenderPipelineDescriptor shadow;
        shadow.vertexFunction = fn("shadowVS");
        shadow.depthAttachmentPixelFormat = gpu::PixelFormat::Depth32Float;
        useVertexLayout(shadow);
        // Cleared before each build so that an earlier step's text is never reported for this one.
        error.clear();
        shadowPipeline = shadow.vertexFunction ? device->newRenderPipelineState(shadow, &error) : nullptr;
        if (!shadowPipeline) return void(fail(message, "Schattenpipeline", error));

        // The blur pipeline is the downsample descriptor with another fragment function.
        const Screen screens[] = {
            {&accumulatePipeline, "screenVS", "accumulateFS", gpu::PixelFormat::RGBA16Float, true,
             false, "Akkumulation"},
            {&finalPipeline, "screenVS", "finalFS", gpu::PixelFormat::RGBA32Float, false, false,
             "Ausgabe"},
            {&downsamplePipeline, "screenVS", "downsampleFS", gpu::PixelFormat::RGBA16Float,
             false, false, "Verkleinern"},
            {&blurPipeline, "screenVS", "blurFS", gpu::PixelFormat::RGBA16Float, false, false,
             "Weichzeichnen"},
            {&labelPipeline, "labelVS", "labelFS", gpu::PixelFormat::RGBA16Float, false, true,
             "Stationstexte"},
        };
        // The first pipeline that fails stops `init`, and the ones built before it stay assigned.
        for (const Screen& s : screens) {
            gpu::RenderPipelineDescriptor d;
            d.vertexFunction = fn(s.vertex);
            d.fragmentFunction = fn(s.fragment);
            d.colourAttachment0.pixelFormat = s.colour;
            if (s.additive) blendOver(d.colourAttachment0, gpu::BlendFactor::One, gpu::BlendFactor::One);
            if (s.over)
                blendOver(d.colourAttachment0, gpu::BlendFactor::One,
                          gpu::BlendFactor::OneMinusSourceAlpha);
            error.clear();
            if (d.vertexFunction && d.fragmentFunction)
                *s.field = device->newRenderPipelineState(d, &error);
            // When a function is missing no build is tried, so the error is empty and the message
            // ends in "unbekannt".
            if (!*s.field) return void(fail(message, s.word, error));
        }

        // `depthBehind` compares with Less, so it passes exactly where `depthTest` fails. It
        // writes no depth and lets each sample blend once through the stencil. The shadow state
        // uses Less with writes, the opposite order from the main pass.
        depthMain = depthState(*device, gpu::CompareFunction::GreaterEqual, true);
        depthTest = depthState(*device, gpu::CompareFunction::GreaterEqual, false);
        depthBehind = depthState(*device, gpu::CompareFunction::Less, false, true);
        depthAlways = depthState(*device, gpu::CompareFunction::Always, false);
        depthShadow = depthState(*device, gpu::CompareFunction::Less, true);

        // A single descriptor serves both samplers. `shadowSampler` differs only by its LessEqual
        // compare function, which makes it a comparison sampler for depth lookups.
        gpu::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = gpu::SamplerFilter::Linear;
        sd.sAddressMode = sd.tAddressMode = gpu::AddressMode::ClampToEdge;
        linearSampler = device->newSamplerState(sd);
        sd.compareFunction = gpu::CompareFunction::LessEqual;
        shadowSampler = device->newSamplerState(sd);
        ok = true;
    });
    return ok;
}

Pipelines* Renderer::Impl::pipelinesFor(std::int32_t samples, std::string* message) {
    // Pipelines are kept per sample count. A failed build stores nothing, so the next call with
    // that count tries again.
    if (auto it = pipelines.find(samples); it != pipelines.end()) return &it->second;
    std::string lastError;
    using Layout = void (*)(gpu::RenderPipelineDescriptor&);
    // `lastError` holds only the latest failing build. A missing function returns null without
    // touching it.
    const auto build = [&](const char* vertex, const char* fragment, bool premultiplied,
                           bool multiply,
                           Layout layout) -> std::shared_ptr<gpu::RenderPipelineState> {
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName(vertex);
        d.fragmentFunction = library->newFunctionWithName(fragment);
        if (!d.vertexFunction || !d.fragmentFunction) return nullptr;
        d.rasterSampleCount = samples;
        d.colourAttachment0.pixelFormat = gpu::PixelFormat::RGBA16Float;
        // One combined depth-stencil format serves both attachments, matching the `depth` target
        // made in `ensureTargets`.
        d.depthAttachmentPixelFormat = gpu::PixelFormat::Depth32FloatStencil8;
        d.stencilAttachmentPixelFormat = gpu::PixelFormat::Depth32FloatStencil8;
        if (premultiplied)
            blendOver(d.colourAttachment0, gpu::BlendFactor::One,
                      gpu::BlendFactor::OneMinusSourceAlpha);
        // Multiplies the destination colour by the source colour and keeps the destination alpha.
        // For example, destination 0.8 under source 0.5 gives 0.4, with alpha unchanged.
        if (multiply) {
            gpu::ColourAttachmentDescriptor& c = d.colourAttachment0;
            c.blendingEnabled = true;
            c.sourceRGBBlendFactor = gpu::BlendFactor::Zero;
            c.destinationRGBBlendFactor = gpu::BlendFactor::SourceColor;
            c.sourceAlphaBlendFactor = gpu::BlendFactor::Zero;
            c.destinationAlphaBlendFactor = gpu::BlendFactor::One;
        }
        if (layout) layout(d);
        std::string error;
        auto state = device->newRenderPipelineState(d, &error);
        if (!state) lastError = error;
        return state;
    };
    // Entries by kind: the vertex program, the fragment programs without and with the shadow
    // lookup.
    static constexpr const char* kSurfaceEntries[kSurfaceKinds][3] = {
        {"surfaceAreaVS", "surfaceAreaNoShadowFS", "surfaceAreaFS"},
        {"surfaceTerrainVS", "surfaceTerrainNoShadowFS", "surfaceTerrainFS"},
        {"surfaceBaseVS", "surfaceBaseNoShadowFS", nullptr},
        {"surfaceRoadVS", "surfaceRoadNoShadowFS", "surfaceRoadFS"},
        {"surfaceBuildingVS", "surfaceBuildingNoShadowFS", "surfaceBuildingFS"},
        {"surfaceWaterVS", "surfaceWaterNoShadowFS", "surfaceWaterFS"},
        {"surfaceTreeVS", "surfaceTreeNoShadowFS", "surfaceTreeFS"}};
    Pipelines p;
    bool surfaces = true;
    for (std::size_t kind = 0; kind < kSurfaceKinds; ++kind)
        for (std::size_t shadowed = 0; shadowed < 2; ++shadowed) {
            const char* fragment = kSurfaceEntries[kind][1 + shadowed];
            if (!fragment) continue;
            p.surface[kind][shadowed] =
                build(kSurfaceEntries[kind][0], fragment, false, false, useVertexLayout);
            // One failed surface build makes the whole set fail, but the loop still builds the
            // rest.
            surfaces = surfaces && p.surface[kind][shadowed];
        }
    p.lambert = build("surfaceVS", "surfaceLambertFS", false, false, useVertexLayout);
    p.sky = build("screenVS", "skyFS", false, false, nullptr);
    p.route = build("routeVS", "routeFS", true, false, useRouteVertexLayout);
    p.sprite = build("spriteVS", "spriteFS", true, false, nullptr);
    p.contact = build("surfaceVS", "contactFS", false, true, useVertexLayout);
    p.symbol = build("symbolVS", "symbolFS", false, false, useVertexLayout);
    // All or nothing. Any missing pipeline fails the call with the last recorded error, which may
    // be empty and then reads "unbekannt".
    if (!surfaces || !p.lambert || !p.sky || !p.route || !p.sprite || !p.contact || !p.symbol) {
        fail(message, "Hauptpipeline", lastError);
        return nullptr;
    }
    return &pipelines.emplace(samples, std::move(p)).first->second;
}

std::shared_ptr<gpu::Texture> Renderer::Impl::texture(gpu::PixelFormat format, std::int32_t width,
                                                      std::int32_t height, std::int32_t samples,
                                                      gpu::StorageMode storage, unsigned usage) {
    // A plain 2D texture; the sample count, storage and usage are set from the arguments.
    gpu::TextureDescriptor d = gpu::TextureDescriptor::texture2D(format, width, height);
    d.sampleCount = samples;
    d.storageMode = storage;
    d.usage = usage;
    return device->newTexture(d);
}

void Renderer::Impl::releaseTargets() {
    // Zeroing `shadowSize` makes the next `ensureTargets` create a new shadow map as well. The
    // accumulation and UI textures are dropped with the rest.
    targetWidth = targetHeight = targetSamples = shadowSize = 0;
    for (auto* t : {&msaaColour, &depth, &resolve, &accumulation, &output, &shadowMap, &uiQuarterA,
                    &uiQuarterB, &uiLayer})
        t->reset();
}

bool Renderer::Impl::ensureTargets(std::int32_t width, std::int32_t height, std::int32_t samples,
                                   std::int32_t wantedShadowSize, bool accumulate,
                                   std::string* message) {
    using gpu::PixelFormat;
    using gpu::StorageMode;
    constexpr unsigned kTarget = gpu::TextureUsageRenderTarget;
    constexpr unsigned kReadTarget = gpu::TextureUsageRenderTarget | gpu::TextureUsageShaderRead;
    // Any change of size or sample count drops every target, including the accumulation, shadow
    // and UI ones, and builds the main ones again.
    if (width != targetWidth || height != targetHeight || samples != targetSamples) {
        releaseTargets();
        targetWidth = width;
        targetHeight = height;
        targetSamples = samples;
        // With one sample there is no separate multisample colour target.
        if (samples >= 2)
            msaaColour = texture(PixelFormat::RGBA16Float, width, height, samples,
                                 StorageMode::Memoryless, kTarget);
        // The stencil marks the samples the route's hidden part has blended already.
        depth = texture(PixelFormat::Depth32FloatStencil8, width, height, samples,
                        StorageMode::Memoryless, kTarget);
        resolve = texture(PixelFormat::RGBA16Float, width, height, 1, StorageMode::Private,
                          kReadTarget);
        // Shared storage keeps the 32-bit float output readable from the CPU.
        output = texture(PixelFormat::RGBA32Float, width, height, 1, StorageMode::Shared, kTarget);
        // On failure everything is released again. The recorded size goes back to 0, so a retry at
        // the same size rebuilds rather than matching the half-built set.
        if ((samples >= 2 && !msaaColour) || !depth || !resolve || !output) {
            releaseTargets();
            if (message) *message = "Renderziele konnten nicht angelegt werden (Speicher?)";
            return false;
        }
    }
    // Made only when first asked for, then kept while the size stays the same, even if later
    // frames do not accumulate. A failure here leaves the main targets in place.
    if (accumulate && !accumulation) {
        accumulation = texture(PixelFormat::RGBA16Float, width, height, 1, StorageMode::Private,
                               kReadTarget);
        if (!accumulation) {
            if (message) *message = "Akkumulationspuffer konnte nicht angelegt werden";
            return false;
        }
    }
    // Rebuilt only when the wanted size differs. A wanted size of 0 after a release returns true
    // with no shadow map.
    if (shadowSize == wantedShadowSize) return true;
    shadowMap = texture(PixelFormat::Depth32Float, wantedShadowSize, wantedShadowSize, 1,
                        StorageMode::Private, kReadTarget);
    // Set back to 0 on failure so that the next call tries again.
    shadowSize = shadowMap ? wantedShadowSize : 0;
    if (!shadowMap) {
        if (message) *message = "Schattenkarte konnte nicht angelegt werden";
        return false;
    }
    return true;
}

bool Renderer::Impl::ensureUiTargets(std::string* message) {
    // The three textures are created and reset together, so the presence of `uiLayer` means all
    // three exist.
    if (uiLayer) return true;
    constexpr unsigned kReadTarget = gpu::TextureUsageRenderTarget | gpu::TextureUsageShaderRead;
    // A quarter of the last target size, at least 1 pixel: 1920×1080 gives 480×270, and a width of
    // 3 gives 1.
    const std::int32_t qw = std::max(1, targetWidth / 4);
    const std::int32_t qh = std::max(1, targetHeight / 4);
    uiQuarterA = texture(gpu::PixelFormat::RGBA16Float, qw, qh, 1, gpu::StorageMode::Private, kReadTarget);
    uiQuarterB = texture(gpu::PixelFormat::RGBA16Float, qw, qh, 1, gpu::StorageMode::Private, kReadTarget);
    uiLayer = texture(gpu::PixelFormat::RGBA16Float, targetWidth, targetHeight, 1,
                      gpu::StorageMode::Private, kReadTarget);
    if (!uiQuarterA || !uiQuarterB || !uiLayer) {
        uiQuarterA.reset();
        uiQuarterB.reset();
        uiLayer.reset();
        if (message) *message = "Texteebene konnte nicht angelegt werden";
        return false;
    }
    return true;
}

GpuGeometry* Renderer::Impl::cachedGeometry(std::uint64_t geometryId) {
    const auto it = geometry.find(geometryId);
    if (it == geometry.end()) return nullptr;
    // Each hit stamps the entry with a new tick, which keeps recently used geometry out of
    // eviction.
    it->second.lastUse = ++useClock;
    return &it->second;
}

GpuGeometry* Renderer::Impl::uploadRoute(const RouteData& route, const Terrain* terrain,
                                         double* uploadMs) {
    // The cache is checked before the route stream is built, so a hit skips that work.
    if (GpuGeometry* cached = cachedGeometry(route.geometryId)) return cached;
    const RouteStream stream = routeStream(route, terrain);
    return uploadBytes(route.geometryId, std::as_bytes(std::span(stream.vertices)), stream.indices,
                       uploadMs);
}

GpuGeometry* Renderer::Impl::uploadBytes(std::uint64_t geometryId,
                                         std::span<const std::byte> vertices,
                                         const std::vector<std::uint32_t>& indices,
                                         double* uploadMs) {
    if (GpuGeometry* cached = cachedGeometry(geometryId)) return cached;
    // Empty input returns null and caches nothing, so the same id is tried again on the next call.
    if (vertices.empty() || indices.empty()) return nullptr;
    // The timing starts before eviction, so eviction counts toward the upload time. Cache hits add
    // nothing.
    const auto start = Clock::now();
    // When the cache is full, the entry with the smallest `lastUse` is found by a linear scan and
    // erased until there is room.
    while (geometry.size() >= kGeometryCacheSize) {
        auto oldest = geometry.begin();
        for (auto it = geometry.begin(); it != geometry.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        geometry.erase(oldest);
    }
    GpuGeometry g;
    g.vertices = device->newBuffer(vertices.data(), vertices.size());
    g.indices = device->newBuffer(indices.data(), indices.size() * sizeof(std::uint32_t));
    // A failed buffer allocation returns before storing anything, but entries already evicted stay
    // gone.
    if (!g.vertices || !g.indices) return nullptr;
    g.indexCount = indices.size();
    g.lastUse = ++useClock;
    // Adds to the caller's total rather than overwriting it, so the caller must start it at a
    // value.
    if (uploadMs) *uploadMs += msSince(start);
    // `operator[]` inserts an empty entry, which the new buffers then replace.
    GpuGeometry& stored = geometry[geometryId];
    stored = std::move(g);
    return &stored;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::create(const DeviceMaker& makeDevice, std::string* message) {
    auto renderer = std::make_unique<Renderer>();
    // The message is gathered locally and copied out only when the caller asked for it. On failure
    // the half-made renderer is destroyed when `renderer` goes out of scope.
    std::string local;
    if (!renderer->impl_->init(makeDevice, &local)) {
        if (message) *message = local;
        return nullptr;
    }
    return renderer;
}

Renderer* Renderer::shared(std::string* message) {
    // Never destroyed: its GPU thread and context live as long as the process.
    static std::mutex mutex;
    static Renderer* instance = nullptr;
    // A failed first creation is remembered. Later calls return the same message without trying to
    // create a device again.
    static bool failed = false;
    static std::string error;
    // The lock makes concurrent first calls create only one renderer.
    std::lock_guard lock(mutex);
    if (instance) return instance;
    if (failed) {
        if (message) *message = error;
        return nullptr;
    }
    std::string local;
    std::unique_ptr<Renderer> made = create([] { return gpu::createSystemDefaultDevice(); }, &local);
    if (!made) {
        failed = true;
        error = local;
        if (message) *message = local;
        return nullptr;
    }
    instance = made.release();
    return instance;
}

// Returns a copy of the name recorded during `init`.
std::string Renderer::deviceName() const { return impl_->deviceName; }

// Milliseconds spent compiling the shader library in `init`, recorded even if compilation failed.
double Renderer::shaderCompileMs() const { return impl_->compileMs; }

}  // namespace ql3d
