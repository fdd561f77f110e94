#pragma once

// Debian's fonts-dejavu-core and fonts-lohit-deva (see scripts/packages.txt).
namespace gfxtest {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kLohitDevanagari =
    "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";

}  // namespace gfxtest
