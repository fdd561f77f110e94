#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace ofxhost {

// Host objects register while they live, so a handle from the plug-in is looked up before it is
// followed: a stale or foreign handle gets kOfxStatErrBadHandle, never a dangling read. Live<T>
// is the first base of T, so a handle is the object's own address.
template <class T>
class Live {
  public:
    Live() { add(key(this)); }
    Live(const Live&) : Live() {}
    Live& operator=(const Live&) { return *this; }
    ~Live() { remove(key(this)); }

    static T* find(const void* handle) {
        std::lock_guard lock(mutex());
        if (objects().count(key(handle)) == 0) return nullptr;
        return static_cast<T*>(static_cast<Live*>(const_cast<void*>(handle)));
    }

  private:
    static std::uintptr_t key(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::set<std::uintptr_t>& objects() {
        static std::set<std::uintptr_t> all;
        return all;
    }
    static void add(std::uintptr_t p) {
        std::lock_guard lock(mutex());
        objects().insert(p);
    }
    static void remove(std::uintptr_t p) {
        std::lock_guard lock(mutex());
        objects().erase(p);
    }
};

}  // namespace ofxhost
