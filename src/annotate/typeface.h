#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "coverage_mask.h"

namespace pyrelume {

// One font file opened through FreeType at one size in pixels.
class Typeface {
public:
    // Throws AnnotationError naming the file when it is missing or no scalable font.
    Typeface(const std::filesystem::path& fontFile, int pixelSize);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    // The antialiased glyphs of a UTF-8 line, trimmed to their ink.
    CoverageMask render(std::string_view utf8) const;

private:
    struct FreeType;
    std::unique_ptr<FreeType> freeType_;
    int pixelSize_;
};

}  // namespace pyrelume
