#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace qlinstall {

// SHA-256 of a file's content as 64 lower-case hex digits, read in 1 MiB pieces.
std::string sha256(const std::filesystem::path& file);

// Incremental SHA-256 for data that is hashed while it is copied.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, size_t size);
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qlinstall
