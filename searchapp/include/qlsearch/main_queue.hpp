#pragma once

#include <functional>

namespace qlsearch {

// The window's main thread as the app logic sees it: tasks posted from any thread run there,
// one after the other, in posting order.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace qlsearch
