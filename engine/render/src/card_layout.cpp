#include "card_layout.hpp"

#include <algorithm>

namespace ql3d {

CardPlacement placeCard(const FrameSettings& centre, const FrameSettings::Label& label,
                        int imageWidth, int imageHeight, const std::vector<CardBounds>& placed) {
    const double width = centre.width;
    const double height = centre.height;
    const double s = height / 1080.0;
    const double px = s * centre.labelSize;
    const double hw = imageWidth / 2.0;
    const double hh = imageHeight / 2.0;
    const double ax = (0.5 + 0.5 * label.x) * width;
    const double ay = (0.5 - 0.5 * label.y) * height;
    // The last station's card clears the pin.
    const double lift = 16.0 * s + (label.last && centre.routePin ? 46.0 * s : 0.0);
    const double margin = 20.0 * s;
    double cx = std::clamp(ax, margin + hw, std::max(margin + hw, width - hw - margin));
    double cy = std::clamp(ay - lift - hh, margin + hh, std::max(margin + hh, height - hh - margin));

    const double gap = 8.0 * s;
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (const CardBounds& p : placed) {
            const bool overlaps = cx + hw + gap > p.left && cx - hw - gap < p.right &&
                                  cy + hh + gap > p.top && cy - hh - gap < p.bottom;
            if (!overlaps) continue;
            const double above = p.top - gap - hh;
            cy = above - hh < margin ? p.bottom + gap + hh : above;
            moved = true;
        }
        if (!moved) break;
    }

    CardPlacement out;
    out.bounds = {cx - hw, cy - hh, cx + hw, cy + hh};
    // The drawn quad holds card, stem and anchor, with room for the shadow below.
    const double left = std::min(out.bounds.left, ax) - 26.0 * s;
    const double top = std::min(out.bounds.top, ay) - 26.0 * s;
    const double right = std::max(out.bounds.right, ax) + 26.0 * s;
    const double bottom = std::max(out.bounds.bottom, ay) + 32.0 * s;
    const double qx = (left + right) / 2.0;
    const double qy = (top + bottom) / 2.0;
    const auto f = [](double v) { return static_cast<float>(v); };
    LabelU& u = out.block;
    u.rect = {f(qx), f(qy), f((right - left) / 2.0), f((bottom - top) / 2.0)};
    u.card = {f(cx - qx), f(cy - qy), f(hw), f(hh)};
    u.anchor = {f(ax - qx), f(ay - qy), f(5.5 * s), f(label.alpha)};
    u.style = {f(centre.labelStyle), f(std::min(1.05 * px, hh)), f(s), f(centre.exposure)};
    u.colour = {centre.routeColour.r, centre.routeColour.g, centre.routeColour.b, 1.0f};
    u.screen = {f(width), f(height), 0.0f, 0.0f};
    return out;
}

}  // namespace ql3d
