#pragma once

#include "gfx/image.hpp"
#include "ql3d/labels/label_image.hpp"
#include "ql3d/labels/label_render.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace labeltest {

// The five label fonts, in the order of the font parameter.
inline const std::vector<std::string> kFontFiles = {"Inter.ttf", "SourceSerif4.ttf",
                                                    "SpaceGrotesk.ttf", "ArchivoNarrow.ttf",
                                                    "JetBrainsMono.ttf"};

// A label font's file name without ".ttf", for traces and image names.
inline std::string fontName(std::size_t font) {
    return std::filesystem::path(kFontFiles.at(font)).stem().string();
}

inline bool sameImage(const ql3d::LabelImage& a, const ql3d::LabelImage& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// Writes the label as PNG into the build folder for a person to look at.
inline void writePng(const ql3d::LabelImage& label, const std::string& name) {
    gfx::Image image;
    ASSERT_TRUE(image.create(label.width, label.height));
    for (int y = 0; y < label.height; ++y) {
        for (int x = 0; x < label.width; ++x) {
            const std::uint8_t* p =
                &label.rgba[(static_cast<std::size_t>(y) * label.width + x) * 4];
            image.row(y)[x] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 |
                              std::uint32_t{p[1]} << 8 | p[2];
        }
    }
    std::filesystem::create_directories(QL_LABEL_IMAGE_DIR);
    std::string message;
    EXPECT_TRUE(image.writePng(std::string(QL_LABEL_IMAGE_DIR) + "/" + name + ".png", &message))
        << message;
}

// Label tests read the five fonts from the build folder and leave the process without a folder.
class LabelFontFolder : public testing::Test {
  protected:
    void SetUp() override { ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR); }
    void TearDown() override { ql3d::setLabelFontDirectory(""); }
};

}  // namespace labeltest
