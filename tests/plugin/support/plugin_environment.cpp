// Every test process of the plug-in runs with its home and XDG folders in a fresh temporary
// folder and with English as the system language, so preference files, the log and Mesa's
// cache stay out of the user's home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "qltest/temp_dir.hpp"

namespace {

class PluginEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        home_ = std::make_unique<qltest::TempDir>("ql-plugin-home");
        const std::filesystem::path& home = home_->path();
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                 "XDG_CACHE_HOME"}) {
            const std::filesystem::path folder = home / name;
            std::filesystem::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
        setenv("MESA_SHADER_CACHE_DIR", (home / "mesa").c_str(), 1);
        setenv("LANGUAGE", "en", 1);
    }
    void TearDown() override { home_.reset(); }

  private:
    std::unique_ptr<qltest::TempDir> home_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

}  // namespace
