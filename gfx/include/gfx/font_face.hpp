#pragma once

#include <memory>
#include <string>

namespace gfx {

struct FontFaceData;

// A TrueType/OpenType face, read once and then shared: copies are cheap handles to the same
// immutable data, usable from several threads at once, and the data lives as long as any copy.
// A default-constructed face is empty; fonts made from it fail and text with it draws nothing.
class FontFace {
  public:
    FontFace() = default;

    // Reads face `index` of the file, which must be a regular file (a pipe or a device is
    // refused unread). On failure the face stays empty.
    bool load(const std::string& path, std::string* message = nullptr, unsigned index = 0);
    void reset() { data_.reset(); }

    bool empty() const { return data_ == nullptr; }
    unsigned unitsPerEm() const;
    unsigned glyphCount() const;
    // The family name from the face's name table (English where present), "" when none.
    std::string familyName() const;

    const FontFaceData* data() const { return data_.get(); }

    friend bool operator==(const FontFace& a, const FontFace& b) { return a.data_ == b.data_; }

  private:
    std::shared_ptr<const FontFaceData> data_;
};

}  // namespace gfx
