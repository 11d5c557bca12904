/*
 * Copies a filled disk from the left image to the right one, shifted by an offset. The shared
 * template clips the disk to both images and cuts it into one run of columns per row. An overload
 * of copyRun then writes each run in the pixel format at hand and relies on that clipping, since
 * it checks no bounds itself.
 */
#include "disk/disk_copy.h"

#include <algorithm>
#include <stdexcept>

#include "image/checked.h"
#include "image/ring_span.h"

namespace pyrelume {

namespace {

void copyRun(const Bitmap32& left, Bitmap32& right, std::int64_t y, std::int64_t begin,
             std::int64_t end, Point offset) {
    const Color32* in = left.row(static_cast<int>(y));
    Color32* out = right.row(static_cast<int>(y + offset.Y));
    for (std::int64_t x = begin; x < end; ++x) {
        // The colour is kept but the copied pixel gets alpha 0.
        out[x + offset.X] = withAlpha(in[x], 0);
    }
}

void copyRun(const Image16& left, Image16& right, std::int64_t y, std::int64_t begin,
             std::int64_t end, Point offset) {
    // Columns count pixels while the row pointers step through samples, so both ends of the run
    // are scaled by the channel count.
    const int channels = left.channels();
    std::copy(left.row(static_cast<int>(y)) + begin * channels,
              left.row(static_cast<int>(y)) + end * channels,
              right.row(static_cast<int>(y + offset.Y)) + (begin + offset.X) * channels);
}

template <typename Image>
void copyDiskRuns(const Image& left, Image& right, Point center, std::int32_t radius,
                  Point offset) {
    const std::int64_t radiusSquared = checkedMul(radius, radius);
    // Left-image rows and columns whose target lies inside the right image.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{offset.Y});
    // Offsets are widened to 64 bits before the arithmetic so that extreme values cannot overflow.
    // With offset.Y = -5, rows start at 5 and end at most at right.height() + 5.
    const std::int64_t endRow =
        std::min<std::int64_t>(left.height(), std::int64_t{right.height()} - offset.Y);
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -std::int64_t{offset.X});
    const std::int64_t endColumn =
        std::min<std::int64_t>(left.width(), std::int64_t{right.width()} - offset.X);
    // Only rows within the radius of the centre can hold disk pixels.
    const std::int64_t reach = floorSqrt(radiusSquared);
    const std::int64_t top = std::max(firstRow, std::int64_t{center.Y} - reach);
    const std::int64_t bottom = std::min(endRow, std::int64_t{center.Y} + reach + 1);
    for (std::int64_t y = top; y < bottom; ++y) {
        const RingSpan span = ringSpan(y - center.Y, 0, radiusSquared);
        // The run is half-open, hence the + 1: a farthest of 4 covers nine columns, centre
        // included.
        const std::int64_t begin = std::max(firstColumn, center.X - span.farthest);
        const std::int64_t end = std::min(endColumn, center.X + span.farthest + 1);
        // Clipping can leave begin at or past end, which would be an invalid range for std::copy.
        if (begin < end) {
            copyRun(left, right, y, begin, end, offset);
        }
    }
}

}  // namespace

void copyDisk(const Bitmap32& left, Bitmap32& right, Point center, std::int32_t radius,
              Point offset) {
    copyDiskRuns(left, right, center, radius, offset);
}

void copyDisk(const Image16& left, Image16& right, Point center, std::int32_t radius,
              Point offset) {
    // copyRun applies the left image's channel count to both rows, so a mismatch would misplace
    // samples.
    if (left.channels() != right.channels()) {
        throw std::invalid_argument("the disk and prominence pictures differ in channels");
    }
    copyDiskRuns(left, right, center, radius, offset);
}

}  // namespace pyrelume
