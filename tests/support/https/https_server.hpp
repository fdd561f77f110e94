#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qltest/temp_dir.hpp"

namespace qltest {

// How the test server answers one request.
struct HttpsAnswer {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer starts
    bool endlessChunks = false;          // chunked body that never ends
    bool stall = false;                  // reads the request, never answers
    bool slowBody = false;               // sends the body a byte every 100 ms
};

// An HTTPS server on 127.0.0.1 (port 0) for tests: a fresh key and a self-signed certificate
// for 127.0.0.1 made at start, answers written by the test, request lines recorded.
class HttpsServer {
public:
    using Handler = std::function<HttpsAnswer(const std::string& requestLine)>;
    explicit HttpsServer(Handler handler);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const { return port_; }
    std::string address() const;                  // "https://127.0.0.1:<port>"
    std::string certificateFile() const;          // PEM of its certificate, to trust it
    std::vector<std::string> requestLines() const;
    std::vector<std::string> requestHeaders() const;  // every header line seen, in order

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort();

}  // namespace qltest
