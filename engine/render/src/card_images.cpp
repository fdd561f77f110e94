/*
 * Caches the text images of label cards and their sizes, so that each text, font, style, title
 * size and font-folder generation is measured once and drawn at most once. Callers ask image() or
 * size() during a render and call endRender() after it, which drops entries unused for two
 * renders. A maker other than renderCardImage bypasses the cache and is called on every request.
 */
#include "card_images.hpp"

#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>

#include "ql3d/labels/label_render.hpp"

namespace ql3d {

bool renderCardImage(const FrameSettings& centre, const FrameSettings::Label& label,
                     double pixelSize, LabelImage* image) {
    return renderLabel(label.text, centre.labelFont, centre.labelStyle, pixelSize, *image, nullptr);
}

bool CardImages::Key::operator<(const Key& other) const {
    return std::tie(title, subtitle, font, style, pixelSize, fonts) <
           std::tie(other.title, other.subtitle, other.font, other.style, other.pixelSize,
                    other.fonts);
}

// Only a maker holding the plain function renderCardImage itself enables caching; a lambda that
// wraps it is asked every time. Entries from an earlier maker are dropped.
CardImages& CardImages::operator=(CardImageMaker maker) {
    using Plain = bool (*)(const FrameSettings&, const FrameSettings::Label&, double, LabelImage*);
    const Plain* plain = maker.target<Plain>();
    own_ = plain != nullptr && *plain == &renderCardImage;
    maker_ = std::move(maker);
    entries_.clear();
    return *this;
}

bool CardImages::kept(double pixelSize) const {
    // A NaN size would not order among the others.
    return own_ && std::isfinite(pixelSize);
}

std::shared_ptr<const LabelImage> CardImages::make(const FrameSettings& centre,
                                                   const FrameSettings::Label& label,
                                                   double pixelSize) {
    auto image = std::make_shared<LabelImage>();
    // Counts as made only if a maker is set, it succeeds, and the buffer holds exactly four values
    // per pixel; a 10×3 image needs 120.
    const bool made =
        maker_ && maker_(centre, label, pixelSize, image.get()) && image->width >= 1 &&
        image->height >= 1 &&
        image->rgba.size() == static_cast<std::size_t>(image->width) * image->height * 4;
    if (!made) return nullptr;
    return image;
}

CardImages::Entry& CardImages::entry(const FrameSettings& centre, const FrameSettings::Label& label,
                                     double pixelSize) {
    Key key{label.text.title,  label.text.subtitle, centre.labelFont,
            centre.labelStyle, pixelSize,           labelFontGeneration()};
    // Every lookup, hit or miss, stamps the entry with the current render. A new entry is only
    // measured here, not drawn.
    auto [at, added] = entries_.try_emplace(std::move(key));
    Entry& e = at->second;
    e.used = render_;
    if (added) {
        e.drawable = measureLabel(label.text, centre.labelFont, pixelSize, &e.width, &e.height);
    }
    return e;
}

std::shared_ptr<const LabelImage> CardImages::image(const FrameSettings& centre,
                                                    const FrameSettings::Label& label,
                                                    double pixelSize) {
    if (!kept(pixelSize)) return make(centre, label, pixelSize);
    Entry& e = entry(centre, label, pixelSize);
    // Draws at most once per entry. An entry the measure found undrawable is never drawn, and a
    // failed draw marks it undrawable, so it is not retried.
    if (e.drawable && !e.image) {
        e.image = make(centre, label, pixelSize);
        // The drawing decides: the measure only spares drawing where it agrees.
        e.drawable = e.image != nullptr;
        if (e.image) {
            e.width = e.image->width;
            e.height = e.image->height;
        }
    }
    return e.drawable ? e.image : nullptr;
}

bool CardImages::size(const FrameSettings& centre, const FrameSettings::Label& label,
                      double pixelSize, int* width, int* height) {
    int w = 0, h = 0;
    if (kept(pixelSize)) {
        const Entry& e = entry(centre, label, pixelSize);
        if (!e.drawable) return false;
        w = e.width;
        h = e.height;
    } else {
        const auto image = make(centre, label, pixelSize);
        if (!image) return false;
        w = image->width;
        h = image->height;
    }
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

void CardImages::endRender() {
    for (auto at = entries_.begin(); at != entries_.end();) {
        // With render_ at 5, an entry last used in render 3 is erased (4 < 5), while one used in
        // render 4 stays.
        at = at->second.used + 1 < render_ ? entries_.erase(at) : std::next(at);
    }
    ++render_;
}

}  // namespace ql3d
