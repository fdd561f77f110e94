/*
 * Checks the payload packer in three ways. Packing the fixture stage must write a product record,
 * a manifest and an archive that agree with each other. The archive and product bytes must depend
 * only on the tree, not on file times. The build's staging script, run through cmake in script
 * mode, must produce resources that the installer's verification accepts.
 */
#include "installer/payload_fixture.hpp"
#include "qlinstall/digest.hpp"
#include "qlinstall/packer.hpp"
#include "qlinstall/payload.hpp"
#include "qlinstall/system.hpp"
#include "qltest/temp_dir.hpp"

#include "proc/run.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

TEST(Packer, WritesTheThreeResources) {
    qltest::TempDir work;
    qltest::packFixture(work.path(), work / "res", "v");
    const nlohmann::json product = nlohmann::json::parse(qltest::readText(work / "res/product.json"));
    EXPECT_EQ(product.at("id"), "quorlam3d");
    EXPECT_EQ(product.at("payloadRoot"), "Quorlam3D");
    EXPECT_EQ(product.at("payloadSHA256"), qlinstall::sha256(work / "res/payload.zip"));
    const qlinstall::PayloadManifest m = qlinstall::decodeManifest(work / "res/payload-manifest.json");
    // Four regular files: plug-in, tool script, font and map JSON; the label-fonts folder link is
    // listed under symlinks instead. The font holds "font v", so its size is 6.
    EXPECT_EQ(m.files.size(), 4u);
    EXPECT_EQ(m.files.at("Quorlam3D.ofx.bundle/Contents/Resources/fonts/Inter-Regular.ttf").size,
              6u);
    EXPECT_EQ(m.symlinks,
              (std::map<std::string, std::string>{
                  {"Quorlam3D.ofx.bundle/Contents/Resources/label-fonts", "fonts"}}));
}

TEST(Packer, SameTreeGivesTheSameArchiveWhateverTheTimes) {
    qltest::TempDir work;
    qltest::makeBundleStage(work / "stage", "v");
    qlinstall::packPayload(work / "stage", qltest::fixtureProduct(), work / "a");
    // Sets every non-link item's times to one fixed value between the two packs; links are skipped
    // because utime follows them. The zip and product.json must stay byte for byte the same.
    for (const auto& e : fs::recursive_directory_iterator(work / "stage")) {
        if (!e.is_symlink()) {
            const struct utimbuf times {1000000, 1000000};
            ::utime(e.path().c_str(), &times);
        }
    }
    qlinstall::packPayload(work / "stage", qltest::fixtureProduct(), work / "b");
    EXPECT_EQ(qltest::readText(work / "a/payload.zip"), qltest::readText(work / "b/payload.zip"));
    EXPECT_EQ(qltest::readText(work / "a/product.json"), qltest::readText(work / "b/product.json"));
}

// The build's staging step takes a built bundle and makes resources the installer accepts.
TEST(Packer, StagingScriptPacksABuiltBundle) {
    qltest::TempDir work;
    qltest::makeBundleStage(work / "built", "built");
    const fs::path bundle = work / "built/Quorlam3D/Quorlam3D.ofx.bundle";
    fs::create_directories(bundle / "Contents/Resources/maps3d");
    // A stub importer with mode 0755; the check below expects it at tools/importer with that mode
    // kept.
    qltest::writeText(work / "importer", "#!/bin/sh\n");
    fs::permissions(work / "importer", fs::perms(0755));
    proc::Command command;
    command.program = QL_CMAKE_COMMAND;
    command.arguments = {"-DBUNDLE=" + bundle.string(),
                         "-DIMPORTER=" + (work / "importer").string(),
                         "-DSTAGE=" + (work / "stage").string(),
                         "-DPACKER=" QL_PACKER,
                         "-DRESOURCES=" + (work / "res").string(),
                         "-DVERSION=9.8",
                         "-P",
                         QL_STAGE_SCRIPT};
    proc::Captured captured;
    ASSERT_TRUE(proc::run(command, &captured));
    ASSERT_TRUE(captured.status.success()) << captured.standardError;

    qlinstall::setResource(work / "res");
    const qlinstall::Product product = qlinstall::decodeProduct(work / "res/product.json");
    EXPECT_EQ(product.version, "9.8");
    // Unpacks and checks the payload under work/run and returns the unpacked root.
    const fs::path root = qlinstall::verifyPayload(product, work / "run");
    const fs::path importer =
        root / "Quorlam3D.ofx.bundle/Contents/Resources/tools/importer";
    struct stat st;
    ASSERT_EQ(::stat(importer.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Apart from the added importer, the unpacked bundle must match the built bundle in modes,
    // link texts and file contents.
    auto staged = qltest::snapshot(root / "Quorlam3D.ofx.bundle");
    staged.erase("Contents/Resources/tools/importer");
    EXPECT_EQ(staged, qltest::snapshot(bundle));
}

}  // namespace
