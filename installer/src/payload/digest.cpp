/*
 * Computes SHA-256 step by step through OpenSSL's EVP interface, with State hiding the context and
 * freeing it. sha256(file) streams a file through it and returns the digest as lowercase hex.
 */
#include "qlinstall/digest.hpp"

#include "system/file_io.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace qlinstall {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    // EVP_MD_CTX_free accepts a null pointer, so a failed EVP_MD_CTX_new needs no special case
    // here.
    ~State() { EVP_MD_CTX_free(ctx); }
};

// If creation or setup fails the constructor throws, and the already built state_ is destroyed,
// which frees any context.
Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 steht nicht zur Verfügung.");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
    if (EVP_DigestUpdate(state_->ctx, data, size) != 1) {
        throw std::runtime_error("SHA-256 steht nicht zur Verfügung.");
    }
}

// Each digest byte becomes two hex digits, high nibble first, so 0xA7 gives "a7" and the 32-byte
// SHA-256 gives 64 characters.
std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->ctx, digest, &length) != 1) {
        throw std::runtime_error("SHA-256 steht nicht zur Verfügung.");
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string sha256(const std::filesystem::path& file) {
    const proc::UniqueFd fd = openForReading(file);
    Sha256 hash;
    readPieces(fd, file, [&](const char* data, size_t size) { hash.update(data, size); });
    return hash.hex();
}

}  // namespace qlinstall
