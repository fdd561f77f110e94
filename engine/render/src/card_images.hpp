#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ql3d/frame/frame_settings.hpp"
#include "ql3d/labels/label_image.hpp"

namespace ql3d {

// Makes a label's text image (premultiplied RGBA) at a title size in pixels; false when the
// label cannot be drawn.
using CardImageMaker =
    std::function<bool(const FrameSettings& centre, const FrameSettings::Label& label,
                       double pixelSize, LabelImage* image)>;

// The label renderer with the centre's font and style.
bool renderCardImage(const FrameSettings& centre, const FrameSettings::Label& label,
                     double pixelSize, LabelImage* image);

// The text images of the label cards and their sizes. With the label renderer, each is made
// once for a text, font, style and title size and kept while renders use it, and a size alone is
// measured without drawing: consecutive frames mostly show the same cards, and the frames around
// need only their sizes. Another maker (a test's) is asked every time.
class CardImages {
  public:
    CardImages& operator=(CardImageMaker maker);

    // The image of the label's card at the title size, null when the label cannot be drawn.
    std::shared_ptr<const LabelImage> image(const FrameSettings& centre,
                                            const FrameSettings::Label& label, double pixelSize);
    // The size of that image; false when the label cannot be drawn.
    bool size(const FrameSettings& centre, const FrameSettings::Label& label, double pixelSize,
              int* width, int* height);
    // Ends a render: what neither it nor the one before used is dropped.
    void endRender();

  private:
    struct Key {
        std::string title;
        std::string subtitle;
        std::int32_t font = 0;
        std::int32_t style = 0;
        double pixelSize = 0.0;
        std::uint64_t fonts = 0;  // the fonts folder's generation
        bool operator<(const Key& other) const;
    };
    struct Entry {
        bool drawable = false;
        int width = 0;
        int height = 0;
        std::shared_ptr<const LabelImage> image;  // null until drawn
        std::uint64_t used = 0;
    };

    bool kept(double pixelSize) const;
    Entry& entry(const FrameSettings& centre, const FrameSettings::Label& label, double pixelSize);
    std::shared_ptr<const LabelImage> make(const FrameSettings& centre,
                                           const FrameSettings::Label& label, double pixelSize);

    CardImageMaker maker_ = renderCardImage;
    bool own_ = true;  // the label renderer: kept and measured
    std::map<Key, Entry> entries_;
    std::uint64_t render_ = 1;
};

}  // namespace ql3d
