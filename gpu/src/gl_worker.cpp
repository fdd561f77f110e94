/*
 * Runs one thread that holds an EGL context with no surface for its whole life. start launches the
 * thread and blocks until loop reports whether a context was made. run queues a closure and blocks
 * the caller until it has run, rethrowing any exception it threw. release defers GL frees into
 * releases_, which are drained before each work item and once more at shutdown. The destructor
 * sets stop_; loop finishes the queued work, then tears down EGL on the same thread.
 */
#include "gl_worker.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <exception>
#include <vector>

namespace gpu {

// Defined only here, so the header needs no EGL types.
struct GlWorker::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Makes a 4.5 core context on an initialised display and makes it current without a surface.
EGLContext makeContext(EGLDisplay display) {
    // The bound API is per-thread state, so it has to be set on the worker thread before the
    // context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
    // Without this extension, making the context current with EGL_NO_SURFACE below would fail.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) return EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    // With no-config contexts, config stays null. Otherwise the first config that can render
    // OpenGL is used.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, want, &config, 1, &count) || count < 1)
            return EGL_NO_CONTEXT;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return EGL_NO_CONTEXT;
    // The context becomes current on the calling thread, which is the worker thread. On failure it
    // is destroyed so no context is left behind.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    return context;
}

bool tryDisplay(EGLDisplay display, EGLDisplay* outDisplay, EGLContext* outContext) {
    if (display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return false;
    EGLContext context = makeContext(display);
    if (context == EGL_NO_CONTEXT) {
        // Undoes eglInitialize so a failed display is left as it was found.
        eglTerminate(display);
        return false;
    }
    *outDisplay = display;
    *outContext = context;
    return true;
}

// The EGL device platform first (a GPU without any window system), then Mesa's surfaceless
// platform.
bool openContext(EGLDisplay* display, EGLContext* context, std::string* detail) {
    // These are client extensions, so they are queried with no display.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") &&
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_device")) {
        // Up to 16 devices are tried in the order returned. The first that yields a context wins.
        EGLDeviceEXT devices[16];
        EGLint count = 0;
        if (eglQueryDevicesEXT(16, devices, &count)) {
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (tryDisplay(d, display, context)) return true;
            }
        }
    }
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (tryDisplay(d, display, context)) return true;
    }
    if (detail) *detail = "no EGL display with an OpenGL 4.5 core context";
    return false;
}

}  // namespace

std::shared_ptr<GlWorker> GlWorker::start(std::string* detail) {
    // new is used because the constructor is private and make_shared cannot reach it.
    std::shared_ptr<GlWorker> worker(new GlWorker());
    worker->egl_ = std::make_unique<Egl>();
    // A raw pointer is captured because a captured shared_ptr would keep the worker alive. Then
    // the destructor, the only place that stops and joins the thread, could never run.
    worker->thread_ = std::thread([w = worker.get()] { w->loop(); });
    std::unique_lock lock(worker->mutex_);
    // Blocks until loop has stored ready_, ok_ and detail_ under mutex_.
    worker->wake_.wait(lock, [&] { return worker->ready_; });
    if (!worker->ok_) {
        if (detail) *detail = worker->detail_;
        lock.unlock();
        return nullptr;  // the destructor stops and joins the thread
    }
    return worker;
}

GlWorker::~GlWorker() {
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under mutex_ so loop's predicate wait cannot miss the wakeup.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void GlWorker::loop() {
    std::string detail;
    const bool ok = openContext(&egl_->display, &egl_->context, &detail);
    // Both calls need the context to be current, so they run only after it was made.
    if (ok) {
        // Reverse depth in 0..1 and top-row-first images with unchanged matrices.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glEnable(GL_MULTISAMPLE);
    }
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
        ok_ = ok;
        detail_ = detail;
    }
    wake_.notify_all();
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // The loop stops only when the queue is empty, so items queued before stop_ was set
            // still run.
            if (queue_.empty() && stop_) break;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // The work runs outside the lock, so other threads can queue work or releases while it
        // runs.
        work();
    }
    // Frees still queued after the last item run here, while the context still exists.
    drainReleases();
    if (egl_->display != EGL_NO_DISPLAY) {
        eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
        eglTerminate(egl_->display);
    }
    // Frees this thread's EGL state after the context is gone.
    eglReleaseThread();
}

void GlWorker::drainReleases() {
    std::deque<std::function<void()>> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(releases_);
    }
    for (auto& f : pending) f();
}

void GlWorker::run(const std::function<void()>& work) {
    // On the worker thread, queueing the work and then waiting for it would block forever, so the
    // work runs directly.
    if (onThread()) {
        drainReleases();
        work();
        return;
    }
    // The closure captures these locals by reference. They stay valid because this function does
    // not return until done is set.
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back([&] {
            drainReleases();
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard doneLock(doneMutex);
            done = true;
            doneWake.notify_all();
        });
    }
    wake_.notify_all();
    std::unique_lock doneLock(doneMutex);
    doneWake.wait(doneLock, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
}

void GlWorker::release(std::function<void()> freeing) {
    // Off the thread, nothing is notified. The free runs at the start of the next work item or at
    // shutdown.
    if (onThread()) {
        freeing();
        return;
    }
    std::lock_guard lock(mutex_);
    releases_.push_back(std::move(freeing));
}

}  // namespace gpu
