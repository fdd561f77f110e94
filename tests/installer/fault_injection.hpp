#pragma once

#include "qlinstall/checkpoint.hpp"

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qltest {

// Fails the n-th change (counted from 1) among the points that begin with `prefix` ("file."
// for replacements, "rollback." for undoing) with ENOSPC, as a full disk would.
class DiskFullAt {
public:
    explicit DiskFullAt(int n, std::string prefix = "file.") : n_(n), prefix_(std::move(prefix)) {
        qlinstall::setCheckpointHook([this](std::string_view point) {
            if (point.rfind(prefix_, 0) != 0) return;
            if (++seen_ == n_) {
                throw std::filesystem::filesystem_error(
                    std::string(point), std::error_code(ENOSPC, std::generic_category()));
            }
        });
    }
    ~DiskFullAt() { qlinstall::setCheckpointHook({}); }
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;

    int seen() const { return seen_; }

private:
    int n_;
    std::string prefix_;
    int seen_ = 0;
};

}  // namespace qltest
