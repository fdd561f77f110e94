/*
 * Lays out and rasterises a label card: a title line above an optional subtitle line, or just
 * measures it. Both public entry points go through set, which fetches the cached face, clamps the
 * size, shapes both lines and derives the integer canvas size, so measuring and rendering cannot
 * disagree. render then draws onto a canvas in the chosen style and converts its premultiplied
 * pixels into the byte order of LabelImage. Exceptions from the graphics layer are caught at the
 * public entry points and turned into a false result.
 */
#include "ql3d/labels/label_render.hpp"

#include "label_font_cache.hpp"

#include "gfx/context.hpp"
#include "gfx/font.hpp"
#include "gfx/image.hpp"
#include "gfx/text_shaping.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace ql3d {

namespace {

// The requested title size is clamped into this range in set, so a size of 2 is drawn at 6 and a
// size of 1000 at 400; every other scale below multiplies the clamped value.
constexpr double kMinTitleSize = 6.0;
constexpr double kMaxTitleSize = 400.0;
// Everything else scales with the title size s.
constexpr double kSubtitleScale = 0.62;
constexpr double kPadScale = 0.46;      // above the title and below the subtitle
constexpr double kSideScale = 0.78;     // left and right of the wider line
constexpr double kLineGapScale = 0.16;  // between title and subtitle
constexpr double kTitleOutlineScale = 0.16;
constexpr double kSubtitleOutlineScale = 0.12;
constexpr double kEmboldenScale = 0.035;  // the title's own stroke
// Upper bounds for the canvas; set returns false for any layout beyond them, so an overlong text
// yields no image rather than a canvas of that size.
constexpr int kMaxWidth = 8192;
constexpr int kMaxHeight = 4096;

constexpr gfx::Rgba32 kDarkTitle{0xFF1C1C1Eu};
constexpr gfx::Rgba32 kDarkSubtitle{0xB21C1C1Eu};  // alpha 178
constexpr gfx::Rgba32 kLightTitle{0xFFFFFFFFu};
constexpr gfx::Rgba32 kLightSubtitle{0xCCFFFFFFu};  // alpha 204
constexpr gfx::Rgba32 kOutline{0xC0101418u};        // alpha 192

// Texts written into the caller's optional message string. Some failures set none of them: empty
// lines, an oversized layout or a failed canvas allocation return false with the message
// untouched.
const char* const kNoFont = "Keine Schrift fuer Stationstexte gefunden";
const char* const kFontUnusable = "Schrift nicht nutzbar";
const char* const kNotSettable = "Stationstext nicht setzbar";

void setMessage(std::string* message, const char* text) {
    if (message) *message = text;
}

// One line of the card: shaped once, drawn where the layout puts it.
struct Line {
    gfx::Font font;
    gfx::GlyphRun run;
    bool present = false;

    // A line is present only when its text is non-empty and shaping succeeds; an absent line adds
    // zero advance and zero height, so the layout collapses around it.
    void shape(const std::string& text) {
        present = !text.empty() && gfx::shapeText(font, text, run);
    }
    double advance() const { return present ? run.advance : 0.0; }
    // Height is ascent plus descent with no extra leading; the space between the two lines comes
    // only from kLineGapScale.
    double height() const { return present ? font.metrics().ascent + font.metrics().descent : 0.0; }
};

// Premultiplied 0xAARRGGBB to bytes red, green, blue, alpha.
void copyPixels(const gfx::Image& from, LabelImage& to) {
    to.width = from.width();
    to.height = from.height();
    // Four output bytes per source pixel; for example 0xC0101418 becomes 0x10, 0x14, 0x18, 0xC0.
    // The colour channels stay premultiplied.
    to.rgba.resize(from.pixels().size() * 4);
    std::uint8_t* out = to.rgba.data();
    for (std::uint32_t pixel : from.pixels()) {
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
        *out++ = static_cast<std::uint8_t>(pixel >> 24);
    }
}

// The two lines shaped in their fonts and the size of the image they make: everything but the
// drawing, shared by measuring and rendering so that the two always agree.
struct Setting {
    // The clamped title size, kept so that render derives padding and stroke widths from the same
    // value that set used for the layout.
    double s = 0.0;
    Line title;
    Line subtitle;
    int width = 0;
    int height = 0;
};

// False when nothing can be drawn; the message names the reason when there is one.
bool set(const LabelText& text, std::int32_t font, double size, Setting& out,
         std::string* message) {
    // The face is held by value, so it stays usable here even if the font folder changes
    // meanwhile; an empty face means not even the fallback font loaded.
    const gfx::FontFace face = labelFontFace(font);
    if (face.empty()) {
        setMessage(message, kNoFont);
        return false;
    }

    const double s = std::clamp(size, kMinTitleSize, kMaxTitleSize);
    out.s = s;
    Line& title = out.title;
    Line& subtitle = out.subtitle;
    // Both fonts come from the same face; the subtitle is 0.62 of the title size, for example 62
    // for s = 100.
    if (!title.font.create(face, s) || !subtitle.font.create(face, kSubtitleScale * s)) {
        setMessage(message, kFontUnusable);
        return false;
    }
    title.shape(text.title);
    subtitle.shape(text.subtitle);
    // No message is set when there is nothing to draw.
    if (!title.present && !subtitle.present) return false;

    const double pad = kPadScale * s;
    // The gap is only added when both lines are present, so a single line is framed by padding
    // alone.
    const double gap = title.present && subtitle.present ? kLineGapScale * s : 0.0;
    // Worked example for s = 100, title advance 500, subtitle advance 300, title height 120,
    // subtitle height 74: width = 500 + 2 × 78 = 656 and height = 16 + 120 + 92 + 74 = 302.
    const double widthExact = std::max(title.advance(), subtitle.advance()) + 2.0 * kSideScale * s;
    const double heightExact = gap + title.height() + 2.0 * pad + subtitle.height();
    // Compared before truncating, so that no huge or odd value is converted to an integer.
    if (!(widthExact >= 1.0 && widthExact < kMaxWidth + 1.0) ||
        !(heightExact >= 1.0 && heightExact < kMaxHeight + 1.0)) {
        return false;
    }
    // The fraction is dropped, so a width of 656.9 gives a 656-pixel canvas.
    out.width = static_cast<int>(widthExact);
    out.height = static_cast<int>(heightExact);
    return true;
}

bool render(const LabelText& text, std::int32_t font, std::int32_t style, double size,
            LabelImage& image, std::string* message) {
    Setting setting;
    if (!set(text, font, size, setting, message)) return false;
    const double s = setting.s;
    const double pad = kPadScale * s;
    const Line& title = setting.title;
    const Line& subtitle = setting.subtitle;
    const int width = setting.width;
    const int height = setting.height;

    // Out-of-range styles are clamped to the nearest end. The glass-light style gets dark text,
    // every other style light text, and only the plain style adds a dark outline under each line.
    const int st = std::clamp(style, kLabelStyleGlassLight, kLabelStylePlain);
    const bool dark = st == kLabelStyleGlassLight;
    const bool outlined = st == kLabelStylePlain;
    const gfx::Rgba32 titleColour = dark ? kDarkTitle : kLightTitle;
    const gfx::Rgba32 subtitleColour = dark ? kDarkSubtitle : kLightSubtitle;

    gfx::Image canvas;
    // A failed allocation returns false without a message; renderLabel has already emptied the
    // image.
    if (!canvas.create(width, height)) return false;
    {
        // The context lives in this inner block, so it is destroyed before copyPixels reads the
        // canvas.
        gfx::Context ctx(canvas);
        if (!ctx.valid()) {
            setMessage(message, kNotSettable);
            return false;
        }
        ctx.clearAll();
        if (title.present) {
            // Each line is centred horizontally, and its baseline sits one ascent below the top of
            // its slot.
            const gfx::Point origin{(width - title.advance()) / 2.0,
                                    pad + title.font.metrics().ascent};
            // The outline is stroked first and the text is stroked and filled over it, so only the
            // part of the outline outside the glyphs stays visible.
            if (outlined) {
                // The round joins stay for every later stroke of this label.
                ctx.setStrokeJoin(gfx::StrokeJoin::Round);
                ctx.setStrokeWidth(kTitleOutlineScale * s);
                ctx.setStrokeColor(kOutline);
                ctx.strokeGlyphRun(origin, title.font, title.run);
            }
            // The title is thickened by a stroke in its own colour, 3.5 pixels at s = 100, before
            // it is filled; the subtitle gets no such stroke.
            ctx.setStrokeWidth(kEmboldenScale * s);
            ctx.setStrokeColor(titleColour);
            ctx.strokeGlyphRun(origin, title.font, title.run);
            ctx.setFillColor(titleColour);
            ctx.fillGlyphRun(origin, title.font, title.run);
        }
        if (subtitle.present) {
            // The subtitle's slot starts after the full title height plus the gap; with no title
            // it starts straight under the top padding.
            const double above = title.present ? title.height() + kLineGapScale * s : 0.0;
            const gfx::Point origin{(width - subtitle.advance()) / 2.0,
                                    pad + above + subtitle.font.metrics().ascent};
            if (outlined) {
                // The round join is set only in the title's outline step, so without a title this
                // stroke uses the context's default join.
                ctx.setStrokeWidth(kSubtitleOutlineScale * s);
                ctx.setStrokeColor(kOutline);
                ctx.strokeGlyphRun(origin, subtitle.font, subtitle.run);
            }
            ctx.setFillColor(subtitleColour);
            ctx.fillGlyphRun(origin, subtitle.font, subtitle.run);
        }
    }
    copyPixels(canvas, image);
    return true;
}

}  // namespace

// Runs the same layout as renderLabel without drawing and without a message. Null width or height
// pointers are skipped, and on failure neither output is written.
bool measureLabel(const LabelText& text, std::int32_t font, double size, int* width, int* height) {
    try {
        Setting setting;
        if (!set(text, font, size, setting, nullptr)) return false;
        if (width) *width = setting.width;
        if (height) *height = setting.height;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool renderLabel(const LabelText& text, std::int32_t font, std::int32_t style, double size,
                 LabelImage& image, std::string* message) {
    // The image is reset first, so every false return leaves it empty. After an exception it is
    // reset again, because copyPixels may have filled it only partly.
    image = {};
    try {
        return render(text, font, style, size, image, message);
    } catch (const std::exception&) {
        image = {};
        setMessage(message, kNotSettable);
        return false;
    }
}

}  // namespace ql3d
