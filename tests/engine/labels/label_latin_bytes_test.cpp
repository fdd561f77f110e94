// Latin station names, which every label font covers, are set exactly as before fallback fonts
// existed: the hashes below were taken from the label images of that code.
#include "ql3d/labels/label_render.hpp"

#include "label_fixture.hpp"
#include "qltest/fnv1a.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

struct LatinCase {
    const char* title;
    const char* subtitle;
    std::uint64_t hash;
};

void PrintTo(const LatinCase& c, std::ostream* out) {
    *out << c.title << " / " << c.subtitle;
}

class LatinLabelBytes : public labeltest::LabelFontFolder,
                        public testing::WithParamInterface<LatinCase> {};

TEST_P(LatinLabelBytes, ImagesAreUnchanged) {
    const LatinCase c = GetParam();
    // Over the width, the height and the bytes of all fifteen images (five fonts, three styles).
    qltest::Fnv1a hash;
    for (int font = 0; font < 5; ++font) {
        for (int style = 0; style < 3; ++style) {
            ql3d::LabelImage image;
            std::string message;
            ASSERT_TRUE(
                ql3d::renderLabel({c.title, c.subtitle}, font, style, 37.0, image, &message))
                << message;
            hash.add32(static_cast<std::uint32_t>(image.width));
            hash.add32(static_cast<std::uint32_t>(image.height));
            for (std::uint8_t byte : image.rgba) hash.add(byte);
        }
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llX", static_cast<unsigned long long>(hash.value));
    EXPECT_EQ(hash.value, c.hash) << c.title << " hashes to " << hex;
}

// The Latin-script catalogue languages: German, English, Spanish, French, Portuguese, Italian,
// Polish and Turkish.
INSTANTIATE_TEST_SUITE_P(
    CatalogueLanguages, LatinLabelBytes,
    testing::Values(LatinCase{"Köln Messe/Deutz", "Gleis 11 / 12:30", 0x8D42D236777CA95Bu},
                    LatinCase{"Hamburg Central Station", "Arrival", 0xAF89B562B04770CFu},
                    LatinCase{"Estación de Atocha", "Año", 0x520A55D171C50704u},
                    LatinCase{"Gare de l’Est", "Cité", 0xED8B9CEA58A59BEEu},
                    LatinCase{"São Bento", "Estação", 0x10D03F479200245Du},
                    LatinCase{"Santa Maria Novella", "Città", 0x3E763D250DDB6773u},
                    LatinCase{"Kraków Główny", "Łódź", 0xA153670A3254B478u},
                    LatinCase{"İstanbul Sirkeci", "Kadıköy", 0x47DB46190A35342Fu}));

}  // namespace
