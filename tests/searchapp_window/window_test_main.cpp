/*
 * Runs the window tests under one QApplication that a global gtest environment builds before the
 * first test and destroys after the last, with libcurl's global state set up around it.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <QApplication>
#include <memory>

#include "qlwindow/launch.hpp"

namespace {

// The application object exists only while tests run, so listing them needs no display.
class QtEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        application_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
        qlwindow::applyDarkAppearance(*application_);
    }
    void TearDown() override {
        // The application goes before curl_global_cleanup, the reverse of the order in SetUp.
        application_.reset();
        curl_global_cleanup();
    }

  private:
    // QApplication needs argc and argv to stay valid for its whole life, so they are members here
    // rather than locals of SetUp.
    int argc_ = 1;
    char name_[16] = "window_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
