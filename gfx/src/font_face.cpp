/*
 * Loads one face of a font file into shared HarfBuzz data and reads facts from that data. load
 * clears the face first, so any failure leaves it empty. It then reads the file, checks the face
 * index and checks that the face has glyphs and units per em. The data is published only after
 * every step has passed, and the accessors return 0 or an empty name while no face is loaded.
 */
#include "gfx/font_face.hpp"

#include "font_face_data.hpp"

#include <hb-ot.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace gfx {

namespace {

struct HbBlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};

void setMessage(std::string* message, std::string text) {
    if (message) *message = std::move(text);
}

}  // namespace

bool FontFace::load(const std::string& path, std::string* message, unsigned index) {
    data_.reset();
    // A pipe or a device would block the read, perhaps for ever: only regular files are read.
    std::error_code error;
    std::unique_ptr<hb_blob_t, HbBlobDeleter> blob;
    if (std::filesystem::is_regular_file(path, error))
        blob.reset(hb_blob_create_from_file_or_fail(path.c_str()));
    if (!blob) {
        setMessage(message, "Schriftdatei nicht lesbar: " + path);
        return false;
    }
    // hb_face_count is 0 for a blob that holds no font, so this check also rejects such files.
    if (index >= hb_face_count(blob.get())) {
        setMessage(message, "Keine Schrift in der Datei: " + path);
        return false;
    }
    auto data = std::make_shared<FontFaceData>();
    data->face.reset(hb_face_create(blob.get(), index));
    data->glyphCount = hb_face_get_glyph_count(data->face.get());
    data->unitsPerEm = hb_face_get_upem(data->face.get());
    if (data->glyphCount == 0 || data->unitsPerEm == 0) {
        setMessage(message, "Keine Schrift in der Datei: " + path);
        return false;
    }
    hb_face_make_immutable(data->face.get());
    data->font.reset(hb_font_create(data->face.get()));
    const int upem = static_cast<int>(data->unitsPerEm);
    hb_font_set_scale(data->font.get(), upem, upem);
    hb_font_make_immutable(data->font.get());
    data_ = std::move(data);
    return true;
}

unsigned FontFace::unitsPerEm() const {
    return data_ ? data_->unitsPerEm : 0;
}

unsigned FontFace::glyphCount() const {
    return data_ ? data_->glyphCount : 0;
}

std::string FontFace::familyName() const {
    if (!data_) return {};
    hb_face_t* face = data_->face.get();
    // Typographic family first: it names the family without the weight.
    for (hb_ot_name_id_t id : {HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY, HB_OT_NAME_ID_FONT_FAMILY}) {
        // Names are tried in English first and then with no language given.
        for (hb_language_t language : {hb_language_from_string("en", -1), HB_LANGUAGE_INVALID}) {
            // With a null buffer the call only returns the name's length.
            unsigned size = hb_ot_name_get_utf8(face, id, language, nullptr, nullptr);
            if (size == 0) continue;
            // One extra byte is left for the terminator. length goes in as the buffer size and
            // comes back as the number of characters written, which resize keeps.
            std::string name(size + 1, '\0');
            unsigned length = size + 1;
            hb_ot_name_get_utf8(face, id, language, &length, name.data());
            name.resize(length);
            return name;
        }
    }
    return {};
}

}  // namespace gfx
