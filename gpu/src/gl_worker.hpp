#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace gpu {

// The thread that holds the EGL context for its whole life. Work runs on it in the order it
// was handed in; release() queues the freeing of a GL object from any thread.
class GlWorker {
  public:
    // Starts the thread and makes the context; null with detail set when there is none.
    static std::shared_ptr<GlWorker> start(std::string* detail);
    ~GlWorker();

    GlWorker(const GlWorker&) = delete;
    GlWorker& operator=(const GlWorker&) = delete;

    bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Runs work on the thread and waits; exceptions are rethrown in the caller.
    void run(const std::function<void()>& work);
    // Frees a GL object now when on the thread, else at the start of the next work item.
    void release(std::function<void()> freeing);

  private:
    GlWorker() = default;
    void loop();
    void drainReleases();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::deque<std::function<void()>> releases_;
    bool stop_ = false;
    bool ready_ = false;
    bool ok_ = false;
    std::string detail_;
    struct Egl;
    std::unique_ptr<Egl> egl_;
};

}  // namespace gpu
