#pragma once

#include <cstdint>
#include <string>

#include "ql3d/labels/label_image.hpp"
#include "ql3d/labels/label_text.hpp"

namespace ql3d {

// Label styles, the values of the label style parameter.
inline constexpr std::int32_t kLabelStyleGlassLight = 0;  // "Glas hell"
inline constexpr std::int32_t kLabelStyleGlassDark = 1;   // "Glas dunkel"
inline constexpr std::int32_t kLabelStylePlain = 2;       // "Schlicht"

// Sets the folder holding the five label fonts for the whole process. A new folder drops the
// faces loaded from the old one; labels being rendered keep theirs until they finish.
void setLabelFontDirectory(const std::string& directory);

// Counts the changes of the fonts folder: a label drawn or measured before a change may come out
// otherwise after it.
std::uint64_t labelFontGeneration();

// Renders the title and subtitle with font 0..4 (clamped) in the style (clamped to 0..2) with
// the title `size` pixels high (clamped to 6..400) into `image`. False when nothing could be
// drawn; `message` (may be null) then names the reason when there is one.
bool renderLabel(const LabelText& text, std::int32_t font, std::int32_t style, double size,
                 LabelImage& image, std::string* message);

// The width and height of the image renderLabel makes of the text in that font and size (the
// style does not change it), without drawing it; false where renderLabel draws nothing.
bool measureLabel(const LabelText& text, std::int32_t font, double size, int* width, int* height);

}  // namespace ql3d
