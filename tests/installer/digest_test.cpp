/*
 * Checks the installer's SHA-256 file digest: fixed hex results for an empty file and a three-byte
 * file, agreement with the incremental Sha256 for a file over two megabytes, and a
 * filesystem_error for a missing file.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/digest.hpp"
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Digest, KnownValues) {
    qltest::TempDir dir;
    qltest::writeText(dir / "empty", "");
    qltest::writeText(dir / "abc", "abc");
    EXPECT_EQ(qlinstall::sha256(dir / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qlinstall::sha256(dir / "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digest, FileLargerThanOnePieceMatchesTheIncrementalHash) {
    qltest::TempDir dir;
    // 2 MiB plus 17 bytes of varying values, so a piece read out of order or twice would change
    // the digest.
    std::string data(2 * 1048576 + 17, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
    qltest::writeText(dir / "big", data);
    qlinstall::Sha256 hash;
    hash.update(data.data(), 5);
    hash.update(data.data() + 5, data.size() - 5);
    EXPECT_EQ(qlinstall::sha256(dir / "big"), hash.hex());
}

TEST(Digest, MissingFileRaisesTheSystemsError) {
    qltest::TempDir dir;
    EXPECT_THROW(qlinstall::sha256(dir / "missing"), std::filesystem::filesystem_error);
}

}  // namespace
