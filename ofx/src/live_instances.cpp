#include "live_instances.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace OFX::detail {

struct LiveInstances::Entry {
    std::unique_ptr<ImageEffect> effect;
    std::size_t uses = 0;
    // Destroy came while this thread itself acted on the instance: the last use deletes it.
    bool deleteOnLastUse = false;
};

namespace {

// The entries the calling thread is inside an action of, once per nested action.
thread_local std::vector<const LiveInstances::Entry*> tUses;

std::size_t ownUses(const LiveInstances::Entry* entry) {
    return static_cast<std::size_t>(std::count(tUses.begin(), tUses.end(), entry));
}

}  // namespace

LiveInstances::Use::Use(LiveInstances& owner, std::shared_ptr<Entry> entry)
    : owner_(&owner), entry_(std::move(entry)) {}

LiveInstances::Use::~Use() {
    if (entry_ != nullptr) owner_->release(entry_);
}

ImageEffect* LiveInstances::Use::get() const {
    return entry_ != nullptr ? entry_->effect.get() : nullptr;
}

void LiveInstances::add(std::unique_ptr<ImageEffect> effect) {
    auto entry = std::make_shared<Entry>();
    ImageEffect* key = effect.get();
    entry->effect = std::move(effect);
    std::lock_guard lock(mutex_);
    live_.emplace(key, std::move(entry));
}

LiveInstances::Use LiveInstances::use(ImageEffect* effect, OfxImageEffectHandle handle) {
    tUses.reserve(tUses.size() + 1);  // so that recording the use below cannot fail
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto found = live_.find(effect);
        if (found == live_.end() || found->second->effect->getHandle() != handle) return {};
        entry = found->second;
        ++entry->uses;
    }
    tUses.push_back(entry.get());
    return Use(*this, std::move(entry));
}

void LiveInstances::release(const std::shared_ptr<Entry>& entry) {
    auto mine = std::find(tUses.rbegin(), tUses.rend(), entry.get());
    if (mine != tUses.rend()) tUses.erase(std::next(mine).base());
    std::unique_ptr<ImageEffect> doomed;
    {
        std::lock_guard lock(mutex_);
        --entry->uses;
        if (entry->uses == 0 && entry->deleteOnLastUse) doomed = std::move(entry->effect);
    }
    idle_.notify_all();
}

bool LiveInstances::destroy(ImageEffect* effect, OfxImageEffectHandle handle) {
    std::unique_ptr<ImageEffect> doomed;
    {
        std::unique_lock lock(mutex_);
        auto found = live_.find(effect);
        if (found == live_.end() || found->second->effect->getHandle() != handle) return false;
        std::shared_ptr<Entry> entry = std::move(found->second);
        live_.erase(found);
        // This thread's own actions on the instance cannot end while it waits here.
        const std::size_t own = ownUses(entry.get());
        idle_.wait(lock, [&] { return entry->uses <= own; });
        if (own == 0)
            doomed = std::move(entry->effect);
        else
            entry->deleteOnLastUse = true;
    }
    // Deleted outside the lock: the instance's destructor may call the host.
    return true;
}

LiveInstances& liveInstances() {
    static LiveInstances all;
    return all;
}

}  // namespace OFX::detail
