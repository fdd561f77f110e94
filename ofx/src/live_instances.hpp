#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "ofx/image_effect.hpp"

namespace OFX::detail {

// The live instances and the actions under way on each. Hosts abort renders and tear nodes
// down from threads of their own, so an action reaches its instance only through a Use, and
// destroying an instance waits until the uses on other threads have ended:
//
//   add ──> live: use() gives a Use ──destroy──> gone: use() gives nothing;
//           destroy returns once only the calling thread's own uses remain
//
// The instance is deleted by destroy, or, when destroy came from inside an action of the
// same instance on the same thread (a host's nested event loop), by the end of that action.
class LiveInstances {
  public:
    struct Entry;

    // One action's hold on an instance; empty when the instance is unknown or destroyed.
    class Use {
      public:
        Use() = default;
        Use(LiveInstances& owner, std::shared_ptr<Entry> entry);
        ~Use();
        Use(Use&& other) noexcept = default;
        Use& operator=(Use&&) = delete;
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        ImageEffect* get() const;
        explicit operator bool() const { return entry_ != nullptr; }

      private:
        LiveInstances* owner_ = nullptr;
        std::shared_ptr<Entry> entry_;
    };

    void add(std::unique_ptr<ImageEffect> effect);
    // The instance at that address when it is live and was made on that handle.
    Use use(ImageEffect* effect, OfxImageEffectHandle handle);
    // Takes the instance out of the live set and deletes it once no other thread acts on it;
    // false when it is not live.
    bool destroy(ImageEffect* effect, OfxImageEffectHandle handle);

  private:
    void release(const std::shared_ptr<Entry>& entry);

    std::mutex mutex_;
    std::condition_variable idle_;
    std::map<ImageEffect*, std::shared_ptr<Entry>> live_;
};

LiveInstances& liveInstances();

}  // namespace OFX::detail
