#pragma once

#include <filesystem>
#include <functional>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

struct MovieFacts {
    int width = 0;
    int height = 0;
    double fps = 0;
    int frames = 0;
};

// Decodes a movie with FFmpeg's libraries alone, as a player would, handing each frame in order
// to `onFrame` as opaque RGB (converted by the colour matrix and range the file declares).
// Throws std::runtime_error when the file cannot be read.
MovieFacts readMovie(const std::filesystem::path& path,
                     const std::function<void(const Bitmap32&)>& onFrame);

}  // namespace pyrelume::fixtures
