#include "https_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace qltest {
namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("https test server: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Subject and issuer are the same certificate because it is self-signed; with no config
    // database the value string is parsed exactly as given.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // X509_add_ext stores its own copy, so the local extension is freed at once.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

struct HttpsServer::Impl {
    Handler handler;
    TempDir folder{"https-server"};
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    // Guards connections, lines and headers, and pairs with stopped so a stop wakes every
    // sleepFor.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    std::vector<std::thread> connections;
    std::vector<std::string> lines;
    std::vector<std::string> headers;

    ~Impl() {
        if (context) SSL_CTX_free(context);
        if (listener >= 0) close(listener);
    }

    void makeCertificate() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        check(key != nullptr, "key");
        X509* certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from one hour before now to one day after, so small clock differences do not
        // reject it.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        // Version value 2 means an X.509 v3 certificate, which the extensions below need.
        X509_set_version(certificate, 2);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
        check(X509_sign(certificate, key, EVP_sha256()) > 0, "sign");

        context = SSL_CTX_new(TLS_server_method());
        check(context != nullptr, "context");
        check(SSL_CTX_use_certificate(context, certificate) == 1, "certificate");
        check(SSL_CTX_use_PrivateKey(context, key) == 1, "private key");
        // The PEM copy is what certificateFile() points clients at.
        FILE* pem = std::fopen((folder / "cert.pem").c_str(), "w");
        check(pem != nullptr, "pem file");
        PEM_write_X509(pem, certificate);
        std::fclose(pem);
        // The context holds its own references to the certificate and key, so the local ones are
        // released here.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    // Waits in steps so that the server's end interrupts long delays.
    bool sleepFor(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex);
        // Returns true when the whole time passed and false once stopping is set; with a zero
        // delay it returns true at once unless the server is already stopping.
        return !stopped.wait_for(lock, time, [&] { return stopping.load(); });
    }

    static bool sendAll(SSL* ssl, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // At most 64 KiB per call so the length fits SSL_write's int; a partial write
            // continues from done.
            const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 16));
            const int put = SSL_write(ssl, bytes.data() + done, chunk);
            if (put <= 0) return false;
            done += static_cast<size_t>(put);
        }
        return true;
    }

    void serve(int fd) {
        // A client that gave up (a cancelled or superseded search) has closed its end: writing
        // the late answer must fail with EPIPE on this thread instead of killing the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // A client that neither sends nor reads makes SSL_read or SSL_write fail after 5 seconds
        // instead of holding the thread.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // A failed handshake records nothing and the handler is never called.
        if (SSL_accept(ssl) == 1) answer(ssl);
        SSL_free(ssl);
        close(fd);
    }

    void answer(SSL* ssl) {
        std::string request;
        char buffer[4096];
        // Reads until the blank line ending the head, or until 64 KiB arrive without one; any body
        // is not read.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        const std::string line = request.substr(0, request.find("\r\n"));
        {
            std::lock_guard lock(mutex);
            lines.push_back(line);
            // Header lines start after the request line and stop at the empty line or at a
            // fragment with no CRLF.
            size_t pos = request.find("\r\n") + 2;
            while (pos < request.size()) {
                const size_t end = request.find("\r\n", pos);
                if (end == std::string::npos || end == pos) break;
                headers.push_back(request.substr(pos, end - pos));
                pos = end + 2;
            }
        }
        const HttpsAnswer reply = handler(line);
        if (reply.stall) {
            // Waits up to an hour but returns as soon as the destructor sets stopping; the client
            // gets no reply.
            sleepFor(std::chrono::hours(1));
            return;
        }
        // A delay cut short by the stop sends nothing at all.
        if (!sleepFor(reply.delay)) return;
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
        head += "Content-Type: application/json\r\nConnection: close\r\n";
        if (reply.status == 301) head += "Location: https://127.0.0.1:1/moved\r\n";
        if (reply.endlessChunks) {
            if (!sendAll(ssl, head + "Transfer-Encoding: chunked\r\n\r\n")) return;
            // Each chunk is 0x4000 (16384) spaces behind its hex size line; they go out until the
            // server stops or a write fails.
            const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
            while (!stopping && sendAll(ssl, chunk)) {
            }
            return;
        }
        // A 204 carries neither Content-Length nor body.
        if (reply.status != 204)
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        head += "\r\n";
        if (!sendAll(ssl, head)) return;
        if (reply.slowBody) {
            // One byte per 100 ms, so a 10-byte body takes about a second; a stop or failed write
            // ends it early.
            for (char c : reply.body)
                if (!sleepFor(std::chrono::milliseconds(100)) || !sendAll(ssl, std::string(1, c)))
                    return;
        } else if (reply.status != 204) {
            sendAll(ssl, reply.body);
        }
        // The close_notify is sent only after a complete answer.
        SSL_shutdown(ssl);
    }

    void acceptLoop() {
        while (!stopping) {
            pollfd wait{listener, POLLIN, 0};
            // The 50 ms poll timeout lets the loop see stopping within that time.
            if (poll(&wait, 1, 50) <= 0) continue;
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex);
            // The thread is added under the mutex so the destructor's swap cannot miss it.
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }
};

HttpsServer::HttpsServer(Handler handler) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->makeCertificate();
    impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(impl_->listener >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    check(listen(impl_->listener, 16) == 0, "listen");
    socklen_t length = sizeof address;
    getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the listener and port_ are set.
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

HttpsServer::~HttpsServer() {
    {
        // Setting stopping under the mutex means a sleepFor between its predicate check and its
        // wait cannot miss the notify.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    // The acceptor is joined first so that no connection thread can be added after the swap below.
    impl_->acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(impl_->mutex);
        connections.swap(impl_->connections);
    }
    for (std::thread& connection : connections) connection.join();
}

std::string HttpsServer::address() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string HttpsServer::certificateFile() const { return (impl_->folder / "cert.pem").string(); }

std::vector<std::string> HttpsServer::requestLines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

std::vector<std::string> HttpsServer::requestHeaders() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->headers;
}

// Binds port 0 to get a free port from the kernel and closes the socket, so nothing listens there
// until another socket takes it.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace qltest
