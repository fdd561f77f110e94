/*
 * Runs one place search over HTTPS with libcurl on a worker thread and delivers the result once to
 * the main queue. start stores the completion, checks the address and launches runRequest.
 * runRequest configures the transfer, collects the body through receive, and watches for a cancel
 * and a watchdog deadline through progress. Results reach the caller only through State::finish:
 * its first successful call posts the completion with either the body or a localized message, and
 * any later call does nothing. cancel both drops the completion and makes the transfer stop.
 */
#include "qlsearch/photon_search.hpp"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <new>
#include <system_error>

#include "qlsearch/address.hpp"
#include "qlsearch/hits.hpp"
#include "qlsearch/local.hpp"

namespace qlsearch {

// Shared through a shared_ptr by the search object and its worker thread, which keeps its own copy
// while the request runs.
struct QLPhotonSearch::State {
    MainQueue* mainQueue = nullptr;
    SearchLimits limits;

    std::mutex mutex;  // guards completed, cancelled and completion together
    bool completed = false;
    bool cancelled = false;
    Completion completion;

    // abort is read by the progress callback; workerDone tells the owner whether a worker is still
    // running.
    std::atomic<bool> abort{false};
    std::atomic<bool> workerDone{true};

    // Returns false if a result was already taken or the search was cancelled. The completion is
    // moved out under the lock but posted outside it, and is skipped if it is empty.
    bool finish(std::optional<std::string> data, std::optional<std::string> message) {
        Completion taken;
        {
            std::lock_guard lock(mutex);
            if (completed || cancelled) return false;
            completed = true;
            taken = std::move(completion);
            completion = nullptr;
        }
        if (taken) {
            mainQueue->post([taken = std::move(taken), data = std::move(data),
                             message = std::move(message)]() mutable {
                taken(std::move(data), std::move(message));
            });
        }
        return true;
    }
};

namespace {

const char* const kAddressMessage = "Die Ortssuche braucht eine gültige HTTPS-Adresse.";
const char* const kStartMessage =
    "Der Systemtransport für die Ortssuche konnte nicht gestartet werden.";
const char* const kReadMessage = "Die Antwort der Ortssuche konnte nicht gelesen werden.";
const char* const kSizeMessage = "Die Antwort der Ortssuche ist zu groß. Bitte präziser suchen.";
const char* const kTimeMessage =
    "Zeitlimit der Ortssuche erreicht. Prüfe die Verbindung und versuche es erneut.";
const char* const kNotAnsweringMessage =
    "Die Ortssuche antwortet gerade nicht. Bitte später erneut versuchen.";
const char* const kUnreachableMessage =
    "Die Ortssuche ist nicht erreichbar. Prüfe die Verbindung und versuche es erneut.";
const char* const kWatchdogMessage = "Zeitlimit der Ortssuche erreicht. Bitte erneut versuchen.";

using Clock = std::chrono::steady_clock;

// Per-request data reached from the write and progress callbacks. writeFailure records why receive
// refused bytes, so outcome can name that cause.
struct Transfer {
    QLPhotonSearch::State* state = nullptr;
    Clock::time_point watchdogAt;
    std::string body;
    const char* writeFailure = nullptr;
};

// The limit test subtracts instead of adding so it cannot overflow, since the body never grows
// past kReplyLimit. Returning 0 makes libcurl abort the transfer.
size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (bytes > kReplyLimit - transfer->body.size()) {
        transfer->writeFailure = kSizeMessage;
        return 0;
    }
    try {
        transfer->body.append(data, bytes);
    } catch (const std::bad_alloc&) {
        transfer->writeFailure = kReadMessage;
        return 0;
    }
    return bytes;
}

// Cancel and watchdog both end the transfer here; libcurl calls this at least once a second.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    // A cancel returns 1 without finishing, because cancel already dropped the completion. The
    // watchdog reports its own message first.
    if (transfer->state->abort.load()) return 1;
    if (Clock::now() >= transfer->watchdogAt) {
        transfer->state->finish(std::nullopt, QLLocal(kWatchdogMessage));
        return 1;
    }
    return 0;
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        if (handle) curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
};

// The message for curl's result, as curl's exit codes would tell it; none for a good reply.
std::optional<std::string> outcome(CURLcode code, long status, const Transfer& transfer) {
    // A refusal from receive explains the abort better than curl's generic write error, so it
    // wins.
    if (transfer.writeFailure != nullptr) return QLLocal(transfer.writeFailure);
    switch (code) {
        case CURLE_OK:
            // Redirects aren't followed, so a 3xx reply ends here with the not-answering message.
            return status == 200 ? std::nullopt : std::optional(QLLocal(kNotAnsweringMessage));
        case CURLE_OPERATION_TIMEDOUT:
            return QLLocal(kTimeMessage);
        case CURLE_FILESIZE_EXCEEDED:
            return QLLocal(kSizeMessage);
        // Because FAILONERROR is set, replies with status 400 and above arrive as this code.
        case CURLE_HTTP_RETURNED_ERROR:
            return QLLocal(kNotAnsweringMessage);
        default:
            return QLLocal(kUnreachableMessage);
    }
}

// Runs synchronously on the worker. Every path except an abort from progress ends in exactly one
// finish call.
void runRequest(const std::shared_ptr<QLPhotonSearch::State>& state, const std::string& address) {
    EasyHandle easy;
    if (easy.handle == nullptr) {
        state->finish(std::nullopt, QLLocal(kStartMessage));
        return;
    }
    Transfer transfer;
    transfer.state = state.get();
    // The watchdog counts from here, independently of curl's own connect and total timeouts.
    transfer.watchdogAt = Clock::now() + state->limits.watchdog;
    easy.headers = curl_slist_append(nullptr, "Accept: application/json");
    CURL* h = easy.handle;
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // NOSIGNAL stops libcurl from using signals for timeouts, which multi-threaded use requires.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(state->limits.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(state->limits.total.count()));
    // A reply announcing a larger size is refused up front; receive enforces the same limit on the
    // bytes actually read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kReplyLimit));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Quorlam-Ortsimport/0.5");
    if (!state->limits.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, state->limits.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Checked after the options are set, and EasyHandle's destructor still frees the handle on
    // this path.
    if (easy.headers == nullptr) {
        state->finish(std::nullopt, QLLocal(kStartMessage));
        return;
    }

    const CURLcode code = curl_easy_perform(h);
    // This abort came from progress: either a cancel, which wants no completion, or the watchdog,
    // which has already finished.
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.writeFailure == nullptr) return;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    std::optional<std::string> message = outcome(code, status, transfer);
    if (message)
        state->finish(std::nullopt, std::move(message));
    else
        state->finish(std::move(transfer.body), std::nullopt);
}

std::once_flag curlReady;

}  // namespace

QLPhotonSearch::QLPhotonSearch(MainQueue& mainQueue, SearchLimits limits)
    : state_(std::make_shared<State>()) {
    state_->mainQueue = &mainQueue;
    state_->limits = std::move(limits);
}

// The join waits for a running request to end, so the worker never outlives the object.
QLPhotonSearch::~QLPhotonSearch() {
    if (worker_.joinable()) worker_.join();
}

// The completion is stored before the address check so that even the address error arrives through
// finish and the main queue.
void QLPhotonSearch::start(const std::string& address, Completion completion) {
    {
        std::lock_guard lock(state_->mutex);
        state_->completion = std::move(completion);
    }
    if (!isHttpsAddress(address)) {
        finish(std::nullopt, QLLocal(kAddressMessage));
        return;
    }
    // libcurl's global setup runs once per process, before the first worker uses it.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    state_->workerDone = false;
    try {
        worker_ = std::thread([state = state_, address] {
            try {
                runRequest(state, address);
            } catch (const std::bad_alloc&) {
                state->finish(std::nullopt, QLLocal(kReadMessage));
            }
            state->workerDone = true;
        });
    } catch (const std::system_error&) {
        state_->workerDone = true;
        finish(std::nullopt, QLLocal(kStartMessage));
    }
}

bool QLPhotonSearch::finish(std::optional<std::string> data, std::optional<std::string> message) {
    return state_->finish(std::move(data), std::move(message));
}

// After this, finish delivers nothing. Setting abort makes the next progress call end the
// transfer.
void QLPhotonSearch::cancel() {
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->completion = nullptr;
    }
    state_->abort = true;
}

bool QLPhotonSearch::workerDone() const { return state_->workerDone.load(); }

}  // namespace qlsearch
