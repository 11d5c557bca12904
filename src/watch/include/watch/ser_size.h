#pragma once

#include <filesystem>

namespace pyrelume {

// Whether a SER video holds all the frames its header counts: its size is the header's, the
// frames' and, when the capture program wrote them, one time stamp a frame. A capture program
// writes the count when it closes the video, so a video still being captured does not agree.
bool serHoldsItsFrames(const std::filesystem::path& video);

}  // namespace pyrelume
