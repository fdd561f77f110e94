#include "card_images.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ql3d/labels/label_render.hpp"
#include "render_fixture.hpp"

// The label cards' text images: made once while renders use them, measured without drawing.
namespace {

using ql3d::FrameSettings;

FrameSettings::Label labelOf(const std::string& title) {
    FrameSettings::Label label;
    label.text.title = title;
    return label;
}

class CardImagesTest : public ::testing::Test {
  protected:
    void SetUp() override { ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR); }
    void TearDown() override { ql3d::setLabelFontDirectory(QL_LABEL_FONT_DIR); }

    FrameSettings frame = qltest::plainFrame(640, 360, 30.0);
};

// The same text, font, style and size give the same image, made once; another size, font or
// text gives another. A size measured first is the size of the image drawn later.
TEST_F(CardImagesTest, AnImageIsMadeOncePerTextFontStyleAndSize) {
    ql3d::CardImages images;
    const FrameSettings::Label rathaus = labelOf("Rathaus");
    int width = 0, height = 0;
    ASSERT_TRUE(images.size(frame, rathaus, 10.0, &width, &height));
    const auto first = images.image(frame, rathaus, 10.0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, width);
    EXPECT_EQ(first->height, height);
    EXPECT_EQ(images.image(frame, rathaus, 10.0), first);
    EXPECT_NE(images.image(frame, rathaus, 12.0), first);
    EXPECT_NE(images.image(frame, labelOf("Börse"), 10.0), first);
    FrameSettings other = frame;
    other.labelFont = 4;
    EXPECT_NE(images.image(other, rathaus, 10.0), first);
    other = frame;
    other.labelStyle = 2;
    EXPECT_NE(images.image(other, rathaus, 10.0), first);
    // The image is the label renderer's.
    ql3d::LabelImage drawn;
    ASSERT_TRUE(ql3d::renderCardImage(frame, rathaus, 10.0, &drawn));
    EXPECT_EQ(first->rgba, drawn.rgba);
    EXPECT_EQ(images.image(frame, labelOf(""), 10.0), nullptr);
    EXPECT_FALSE(images.size(frame, labelOf(""), 10.0, &width, &height));
}

// What neither a render nor the one before used is made again; so is everything after the fonts
// folder changes.
TEST_F(CardImagesTest, ImagesLastWhileRendersUseThem) {
    ql3d::CardImages images;
    const FrameSettings::Label rathaus = labelOf("Rathaus");
    const auto first = images.image(frame, rathaus, 10.0);
    ASSERT_NE(first, nullptr);
    images.endRender();
    images.endRender();
    EXPECT_EQ(images.image(frame, rathaus, 10.0), first);  // used two renders ago: kept
    images.endRender();
    images.endRender();
    images.endRender();
    const auto again = images.image(frame, rathaus, 10.0);
    EXPECT_NE(again, first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rgba, first->rgba);
    ql3d::setLabelFontDirectory("");
    EXPECT_EQ(images.image(frame, rathaus, 10.0), nullptr);  // no fonts, no image
}

// Another maker, as a test's, is asked every time, for sizes too; the label renderer given back
// keeps its images again.
TEST_F(CardImagesTest, AnotherMakerIsAskedEveryTime) {
    ql3d::CardImages images;
    int calls = 0;
    images = [&calls](const FrameSettings&, const FrameSettings::Label&, double,
                      ql3d::LabelImage* image) {
        ++calls;
        image->width = 3;
        image->height = 2;
        image->rgba.assign(3 * 2 * 4, 255);
        return true;
    };
    const FrameSettings::Label rathaus = labelOf("Rathaus");
    EXPECT_NE(images.image(frame, rathaus, 10.0), images.image(frame, rathaus, 10.0));
    int width = 0, height = 0;
    EXPECT_TRUE(images.size(frame, rathaus, 10.0, &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(calls, 3);
    images = ql3d::renderCardImage;
    EXPECT_EQ(images.image(frame, rathaus, 10.0), images.image(frame, rathaus, 10.0));
    EXPECT_EQ(calls, 3);
}

}  // namespace
