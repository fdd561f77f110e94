/*
 * Test doubles for the app's main queue and view. TestQueue stores posted tasks under a mutex and
 * runs them only on the thread that calls runUntil or runFor, so work posted from other threads
 * reaches the app in order and on the test thread. RecordingView keeps every status, alert, reply
 * and call count the app produces, so tests can assert on them afterwards. last() needs at least
 * one recorded status.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qlsearch/import_app.hpp"
#include "qlsearch/main_queue.hpp"

namespace qlsearchtest {

// The main queue of a test: tasks run on the test's thread when it pumps.
class TestQueue : public qlsearch::MainQueue {
public:
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        // The lock is released before notifying, so a woken runUntil can take the lock at once.
        posted_.notify_all();
    }

    // Runs tasks until the condition holds; false when the time ran out first.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before each task, so runUntil returns as soon as it holds and
        // leaves the remaining tasks queued.
        while (!condition()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // The predicate is tested before any wait, so a task that is already queued still
                // runs after the deadline. False comes only when the deadline passes with the
                // deque empty.
                if (!posted_.wait_until(lock, end, [&] { return !tasks_.empty(); })) return false;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // The task runs outside the lock, so it can post further tasks without deadlocking.
            task();
        }
        return true;
    }

    // Runs whatever arrives within the time.
    void runFor(std::chrono::milliseconds time) {
        // The condition never holds, so this pumps tasks until the time is up and discards the
        // false result.
        runUntil([] { return false; }, time);
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// Records what the app shows.
class RecordingView : public qlsearch::View {
public:
    struct Status {
        std::string message;
        bool error = false;
    };
    std::vector<Status> statuses;
    std::vector<std::string> alerts;
    std::optional<bool> terminationReply;
    bool placeholderShown = false;
    std::string placeholderText;
    std::string hint;
    int updates = 0;
    int stationReloads = 0;

    void setStatus(const std::string& message, bool error) override {
        statuses.push_back({message, error});
    }
    void updateControls() override { ++updates; }
    void reloadResults() override {}
    void reloadStations() override { ++stationReloads; }
    void showPlaceholder(bool shown) override { placeholderShown = shown; }
    void setPlaceholderText(const std::string& text) override { placeholderText = text; }
    void setHint(const std::string& text) override { hint = text; }
    void showFailureAlert(const std::string& message, const std::string& informative) override {
        alerts.push_back(message + "|" + informative);
    }
    void replyToTermination(bool terminate) override { terminationReply = terminate; }

    const Status& last() const { return statuses.back(); }
};

}  // namespace qlsearchtest
