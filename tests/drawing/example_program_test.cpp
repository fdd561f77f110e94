/*
 * Runs the example program into a temporary folder, expects five PNG files of more than 1000 bytes
 * each, then expects a failing exit when "--generated" is given nothing further.
 */
#include "qltest/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(ExampleProgram, DrawsTheGeneratedSmallPackage) {
    const qltest::TempDir dir("qldraw-example");
    const std::string command = std::string(QLDRAW_EXAMPLE) + " --generated small '" +
                                dir.path().string() + "' > /dev/null";
    // A zero status means the shell ran the program and it exited successfully; its output goes to
    // /dev/null.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file :
         {"classic.png", "studio.png", "studio-tilted.png", "world.png", "globe.png"}) {
        EXPECT_GT(std::filesystem::file_size(dir / file), 1000u) << file;
    }
    const std::string usage = std::string(QLDRAW_EXAMPLE) + " --generated 2> /dev/null";
    EXPECT_NE(std::system(usage.c_str()), 0);
}

}  // namespace
