/*
 * Turns a line of UTF-8 text into a coverage mask of its glyphs by way of FreeType. The
 * constructor opens the library, then the face, then sets the pixel size, and throws
 * AnnotationError at the first step that fails. render decodes the bytes to code points, measures
 * them in one pass and draws them in a second, then trims the mask to the ink. Both passes go
 * through the face's single glyph slot, so each FT_Load_Char overwrites the glyph before it.
 */
#include "typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace pyrelume {
namespace {

std::string freeTypeFailure(const std::string& what, FT_Error error) {
    return what + " (FreeType error " + std::to_string(error) + ")";
}

// Characters of malformed UTF-8 become U+FFFD, so that a bad byte shows as one box.
std::vector<char32_t> codePoints(std::string_view utf8) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int continuations = lead < 0x80           ? 0
                                  : (lead >> 5) == 0x6  ? 1
                                  : (lead >> 4) == 0xE  ? 2
                                  : (lead >> 3) == 0x1E ? 3
                                                        : -1;
        // i + continuations is the index of the sequence's last byte, so a sequence cut off by the
        // end of the text is replaced here, before the loop below could read past it.
        if (continuations < 0 || i + continuations >= utf8.size()) {
            result.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // continuations. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t code = continuations == 0 ? lead : lead & (0x3F >> continuations);
        bool wellFormed = true;
        for (int k = 1; k <= continuations; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            wellFormed = wellFormed && (next >> 6) == 0x2;
            code = (code << 6) | (next & 0x3F);
        }
        result.push_back(wellFormed ? code : kReplacement);
        // After a malformed sequence only the lead is skipped, so a good character right behind it
        // is still read.
        i += wellFormed ? continuations + 1 : 1;
    }
    return result;
}

}  // namespace

struct Typeface::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes before the library, because FT_Done_FreeType also frees the library's faces.
    // The null checks matter when the constructor throws halfway: the member is already built, so
    // this still runs.
    ~FreeType() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

Typeface::Typeface(const std::filesystem::path& fontFile, int pixelSize)
    : freeType_(std::make_unique<FreeType>()), pixelSize_(pixelSize) {
    const std::string name = "the font file " + fontFile.string();
    std::error_code error;
    if (!std::filesystem::exists(fontFile, error)) {
        throw AnnotationError(name + " does not exist");
    }
    if (const FT_Error failure = FT_Init_FreeType(&freeType_->library)) {
        throw AnnotationError(freeTypeFailure("FreeType cannot start", failure));
    }
    if (const FT_Error failure =
            FT_New_Face(freeType_->library, fontFile.c_str(), 0, &freeType_->face)) {
        throw AnnotationError(freeTypeFailure(name + " cannot be read as a font", failure));
    }
    if (!FT_IS_SCALABLE(freeType_->face)) {
        throw AnnotationError(name + " holds no outline font, only fixed bitmaps");
    }
    // Width 0 tells FreeType to use the height for both.
    if (const FT_Error failure =
            FT_Set_Pixel_Sizes(freeType_->face, 0, static_cast<FT_UInt>(pixelSize))) {
        throw AnnotationError(freeTypeFailure(
            name + " cannot be set to " + std::to_string(pixelSize) + " pixels", failure));
    }
}

Typeface::~Typeface() = default;

CoverageMask Typeface::render(std::string_view utf8) const {
    const FT_Face face = freeType_->face;
    const std::vector<char32_t> characters = codePoints(utf8);
    // Glyphs may reach beyond the pen's advance and above the ascender; a margin of a whole
    // text height on every side holds them before the mask is trimmed.
    const int margin = pixelSize_;
    // FreeType's metrics are in 64ths of a pixel, hence the shifts by 6. The descender is
    // negative, and shifting before negating rounds it outwards: -200 becomes -4, so 4 pixels.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    int advance = 0;
    for (char32_t character : characters) {
        // A character that fails to load adds no width here and is skipped when drawing, so both
        // passes agree on the pen's path.
        if (FT_Load_Char(face, character, FT_LOAD_DEFAULT) == 0) {
            advance += static_cast<int>(face->glyph->advance.x >> 6);
        }
    }
    CoverageMask line(advance + 2 * margin, ascender + descender + 2 * margin);
    const int baseline = margin + ascender;
    int pen = margin;
    for (char32_t character : characters) {
        if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // The pitch is the signed distance in bytes between rows and may differ from the
            // width; the signed cast keeps the product from turning unsigned.
            const unsigned char* source =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // bitmap_top counts upwards from the baseline while mask rows count downwards,
                // hence the subtraction.
                line.cover(pen + glyph->bitmap_left + static_cast<int>(column),
                           baseline - glyph->bitmap_top + static_cast<int>(row), source[column]);
            }
        }
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
    return line.trimmed().mask;
}

}  // namespace pyrelume
