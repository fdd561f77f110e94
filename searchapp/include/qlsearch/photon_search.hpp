#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "qlsearch/main_queue.hpp"

namespace qlsearch {

// Limits of one geocoder request.
struct SearchLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{20000};
    std::chrono::milliseconds watchdog{22000};
    std::string caFile;  // certificates to trust; empty: the system's
};

// One request to a Photon service, made in process by libcurl on a worker thread of its own:
// HTTPS only, no redirects, bounded in time and size. Its completion gets either the reply body
// or one message, at most once, always on the main queue and never under the lock.
//
//   created ──start──> running ──finish (reply, error, watchdog)──> delivered
//                         └────────────cancel──────────────────────> cancelled
class QLPhotonSearch {
public:
    using Completion =
        std::function<void(std::optional<std::string> data, std::optional<std::string> message)>;

    QLPhotonSearch(MainQueue& mainQueue, SearchLimits limits);
    // Waits for the worker; cancel first to end it soon.
    ~QLPhotonSearch();
    QLPhotonSearch(const QLPhotonSearch&) = delete;
    QLPhotonSearch& operator=(const QLPhotonSearch&) = delete;

    // Checks the address and starts the worker; every outcome reaches the completion.
    void start(const std::string& address, Completion completion);
    // Claims delivery and posts the completion; false when delivered or cancelled already.
    bool finish(std::optional<std::string> data, std::optional<std::string> message);
    // No delivery starts after this returns; the transfer is aborted at its next progress call.
    // A delivery already posted still runs.
    void cancel();
    // True once the worker has ended (or never started).
    bool workerDone() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace qlsearch
