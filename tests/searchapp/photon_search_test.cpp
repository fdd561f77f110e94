/*
 * Tests QLPhotonSearch on its own against a local HTTPS server whose answer each case scripts:
 * status and body, a stall, endless chunks or a slow body. request starts one search on the test
 * queue, runs the queue until the callback fires, then a little longer so a second call would be
 * counted, and returns what was delivered. Cases check the body size limit, status handling,
 * time-outs from the total limit versus the watchdog, refused and untrusted addresses, query
 * encoding and headers, and how cancel interacts with a result the worker has or has not yet
 * claimed.
 */
#include "qlsearch/photon_search.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "qlsearch/address.hpp"
#include "qlsearch/import_app.hpp"
#include "qlsearch/local.hpp"
#include "support/https/https_server.hpp"
#include "test_queue.hpp"

namespace {

using namespace std::chrono_literals;
using qlsearch::QLLocal;

qltest::HttpsAnswer answer(int status, std::string body) {
    qltest::HttpsAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

qltest::HttpsAnswer stalled() {
    qltest::HttpsAnswer a;
    a.stall = true;
    return a;
}

qltest::HttpsAnswer endless() {
    qltest::HttpsAnswer a;
    a.endlessChunks = true;
    return a;
}

qltest::HttpsAnswer slow(std::string body) {
    qltest::HttpsAnswer a = answer(200, std::move(body));
    a.slowBody = true;
    return a;
}

// calls counts deliveries so each case can require exactly one; data and message hold the last
// delivery.
struct Result {
    int calls = 0;
    std::optional<std::string> data;
    std::optional<std::string> message;
};

// Runs one request against the server and waits for its one result.
class PhotonSearchTest : public testing::Test {
protected:
    qlsearch::SearchLimits limits(const qltest::HttpsServer& server) {
        qlsearch::SearchLimits limits;
        limits.caFile = server.certificateFile();
        // Generous, so a loaded machine cannot turn an answer into a time-out.
        limits.connect = 10000ms;
        limits.total = 10000ms;
        limits.watchdog = 15000ms;
        return limits;
    }

    Result request(const std::string& address, const qlsearch::SearchLimits& limits) {
        Result result;
        qlsearch::QLPhotonSearch search(queue_, limits);
        search.start(address, [&](std::optional<std::string> data, std::optional<std::string> message) {
            ++result.calls;
            result.data = std::move(data);
            result.message = std::move(message);
        });
        // Fails the test if no result arrives within runUntil's default wait.
        EXPECT_TRUE(queue_.runUntil([&] { return result.calls > 0; }));
        // The extra 50 ms lets a second, unwanted delivery show up in calls.
        queue_.runFor(50ms);
        return result;
    }

    qlsearchtest::TestQueue queue_;
};

struct ServerCase {
    const char* name;
    qltest::HttpsAnswer answer;
    std::optional<std::string> body;  // expected body on success
    const char* message;              // expected message otherwise
    // Defaults match limits(), so only the time-out cases override total or watchdog.
    std::chrono::milliseconds total{10000};
    std::chrono::milliseconds watchdog{15000};
};

const char* const kNotAnswering = "Die Ortssuche antwortet gerade nicht. Bitte später erneut versuchen.";
const char* const kTooLarge = "Die Antwort der Ortssuche ist zu groß. Bitte präziser suchen.";
const char* const kTimeout =
    "Zeitlimit der Ortssuche erreicht. Prüfe die Verbindung und versuche es erneut.";
const char* const kUnreachable =
    "Die Ortssuche ist nicht erreichbar. Prüfe die Verbindung und versuche es erneut.";

std::vector<ServerCase> serverCases() {
    const std::string hits = R"({"features":[{"type":"Feature","geometry":{"type":"Point",)"
                             R"("coordinates":[6.96,50.94]},"properties":{"name":"Köln"}}]})";
    // 1048576 bytes is exactly 1 MiB: a body of that size is delivered, one more byte gives
    // kTooLarge.
    const std::string limit(1048576, ' ');
    // The last two cases change the limits: a slow body with total 1000 ms gets kTimeout, while a
    // stall with watchdog 1000 ms gets the watchdog's own message.
    return {
        {"hits", answer(200, hits), hits, nullptr},
        {"empty body", answer(200, ""), std::string(), nullptr},
        {"exactly the limit", answer(200, limit), limit, nullptr},
        {"one byte more", answer(200, limit + " "), std::nullopt, kTooLarge},
        {"endless chunked body", endless(), std::nullopt, kTooLarge},
        {"204", answer(204, ""), std::nullopt, kNotAnswering},
        {"301 not followed", answer(301, ""), std::nullopt, kNotAnswering},
        {"404", answer(404, "nope"), std::nullopt, kNotAnswering},
        {"500", answer(500, "{}"), std::nullopt, kNotAnswering},
        // A malformed or deep reply is delivered; the search flow's parser judges it.
        {"malformed JSON", {200, "{\"features\":["}, std::string("{\"features\":["), nullptr},
        {"slow body over the total limit", slow(std::string(40, 'x')),
         std::nullopt, kTimeout, 1000ms, 15000ms},
        {"stalled, watchdog first", stalled(), std::nullopt,
         "Zeitlimit der Ortssuche erreicht. Bitte erneut versuchen.", 15000ms, 1000ms},
    };
}

TEST_F(PhotonSearchTest, AnswersOfTheServer) {
    for (const ServerCase& c : serverCases()) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, always returning that case's scripted answer.
        qltest::HttpsServer server([&](const std::string&) { return c.answer; });
        qlsearch::SearchLimits limits = this->limits(server);
        limits.total = c.total;
        limits.watchdog = c.watchdog;
        const Result result = request(server.address() + "/api/?q=x", limits);
        EXPECT_EQ(result.calls, 1);
        if (c.body) {
            EXPECT_EQ(result.message, std::nullopt) << *result.message;
            ASSERT_TRUE(result.data.has_value());
            // Sizes are compared first and the bodies only with EXPECT_TRUE, so a mismatch prints
            // the sizes instead of two 1 MiB strings.
            EXPECT_EQ(result.data->size(), c.body->size());
            EXPECT_TRUE(*result.data == *c.body);
        } else {
            EXPECT_EQ(result.data, std::nullopt);
            EXPECT_EQ(result.message, QLLocal(c.message));
        }
    }
}

TEST_F(PhotonSearchTest, RequestCarriesItsHeadersAndEncodedQuery) {
    qltest::HttpsServer server([](const std::string&) { return answer(200, "{}"); });
    const std::pair<std::string, std::string> queries[] = {
        {"Köln", "GET /api/?q=K%C3%B6ln&limit=8&lang=de HTTP/1.1"},
        {"A&B=C#D+E", "GET /api/?q=A%26B%3DC%23D%2BE&limit=8&lang=de HTTP/1.1"},
        {" 100 % ", "GET /api/?q=%20100%20%25%20&limit=8&lang=de HTTP/1.1"},
    };
    for (const auto& [text, line] : queries) {
        // photonSearchAddress percent-encodes &, =, #, +, blanks and %, so the text cannot add
        // parameters or a fragment to the request.
        request(qlsearch::photonSearchAddress(server.address(), text), limits(server));
        EXPECT_EQ(server.requestLines().back(), line);
    }
    const std::vector<std::string> headers = server.requestHeaders();
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Accept: application/json"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "User-Agent: Quorlam-Ortsimport/0.5"),
              headers.end());
}

TEST_F(PhotonSearchTest, UnreachableAndUntrustedServers) {
    qltest::HttpsServer trusted([](const std::string&) { return answer(200, "{}"); });
    qltest::HttpsServer other([](const std::string&) { return answer(200, "{}"); });
    const qlsearch::SearchLimits trustOnlyFirst = limits(trusted);
    // The CA file trusts only the first server's certificate, so the second is reported as
    // unreachable, just like a closed port.
    EXPECT_EQ(request(other.address() + "/api/", trustOnlyFirst).message, QLLocal(kUnreachable));
    EXPECT_EQ(request("https://127.0.0.1:" + std::to_string(qltest::closedPort()) + "/api/",
                      trustOnlyFirst)
                  .message,
              QLLocal(kUnreachable));
    // The failed handshake means no request line ever reached the untrusted server.
    EXPECT_TRUE(other.requestLines().empty());
}

TEST_F(PhotonSearchTest, RefusedAddressesReachNoServer) {
    qltest::HttpsServer server([](const std::string&) { return answer(200, "{}"); });
    const std::string port = std::to_string(server.port());
    // Refused: plain http, user info with or without a password, an address without host, and an
    // empty string.
    for (const std::string& address : std::vector<std::string>{
             "http://127.0.0.1:" + port + "/api/", "https://user@127.0.0.1:" + port + "/api/",
          "https://u:p@127.0.0.1:" + port + "/", "https:///api/", std::string("")}) {
        const Result result = request(address, limits(server));
        EXPECT_EQ(result.message, QLLocal("Die Ortssuche braucht eine gültige HTTPS-Adresse."))
            << address;
    }
    // None of these addresses reached the server.
    EXPECT_TRUE(server.requestLines().empty());
}

TEST_F(PhotonSearchTest, CancelBeforeTheClaimDeliversNothing) {
    qltest::HttpsServer server([](const std::string&) { return stalled(); });
    int calls = 0;
    {
        qlsearch::QLPhotonSearch search(queue_, limits(server));
        search.start(server.address() + "/api/", [&](auto, auto) { ++calls; });
        // Waits up to 500 × 10 ms until the stalled request has arrived, so cancel hits a worker
        // that is inside it.
        for (int i = 0; i < 500 && server.requestLines().empty(); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(server.requestLines().empty());
        search.cancel();
        // After the cancel a late finish returns false and nothing is delivered.
        EXPECT_FALSE(search.finish(std::string("late"), std::nullopt));
    }  // the destructor waits for the aborted worker
    queue_.runFor(100ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(PhotonSearchTest, CancelAfterTheClaimStillDeliversAndWatchdogDoesNotRepeat) {
    qltest::HttpsServer server([](const std::string&) { return answer(200, "{}"); });
    qlsearch::SearchLimits limits = this->limits(server);
    limits.watchdog = 300ms;
    int calls = 0;
    qlsearch::QLPhotonSearch search(queue_, limits);
    search.start(server.address() + "/api/", [&](auto data, auto) {
        ++calls;
        EXPECT_EQ(data, std::optional<std::string>("{}"));
    });
    while (!search.workerDone()) std::this_thread::sleep_for(5ms);
    search.cancel();  // claimed and posted already: the call still comes
    std::this_thread::sleep_for(400ms);  // past the watchdog time
    // The result is already claimed, so the watchdog's finish after 400 ms returns false and
    // causes no second call.
    EXPECT_FALSE(search.finish(std::nullopt, std::string("watchdog")));
    queue_.runFor(100ms);
    EXPECT_EQ(calls, 1);
}

}  // namespace
