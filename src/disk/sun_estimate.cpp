#include "sun_estimate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "disk/robust_circle.h"

namespace pyrelume {

namespace {

constexpr long long kMaxGridPixels = 1LL << 20;
// Grey levels between the means of the bright and the dark class.
constexpr double kMinContrast = 8;
// A clean disk rho grid pixels in radius has 8 rho changes between bright and dark along the
// grid rows and columns; a few stray pixels double that, noise multiplies it by hundreds.
constexpr double kMaxBoundaryExcess = 3;

const char* const kNoDisk = "No disk brighter than the background was found.";

struct Grid {
    int step = 1;       // pixels between neighbouring cells
    double origin = 0;  // where cell 0 lies in the image, pixels
    // How many pixels a cell averages along each side: noise within a cell shrinks by as much.
    int block = 1;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> levels;
    std::array<long long, 256> histogram{};
};

// Every step-th pixel of every step-th row, the step chosen to keep the grid within bounds.
Grid sampleGrid(const Bitmap32& image) {
    Grid grid;
    const auto cells = [&](int step) {
        return static_cast<long long>((image.width() + step - 1) / step) *
               ((image.height() + step - 1) / step);
    };
    while (cells(grid.step) > kMaxGridPixels) {
        ++grid.step;
    }
    grid.width = (image.width() + grid.step - 1) / grid.step;
    grid.height = (image.height() + grid.step - 1) / grid.step;
    grid.levels.reserve(static_cast<std::size_t>(cells(grid.step)));
    for (int y = 0; y < image.height(); y += grid.step) {
        const Color32* row = image.row(y);
        for (int x = 0; x < image.width(); x += grid.step) {
            const std::uint8_t level = blueOf(row[x]);
            grid.levels.push_back(level);
            ++grid.histogram[level];
        }
    }
    return grid;
}

// Beyond the noise a single pixel shows, a noisy frame is read again in the means of blocks
// this many pixels on a side: the noise drops by as much, the limb's place hardly moves.
constexpr int kNoisyBlock = 4;

// The means of step x step blocks, step at least kNoisyBlock, whole blocks only.
Grid blockMeanGrid(const Bitmap32& image) {
    Grid grid;
    grid.step = kNoisyBlock;
    while (static_cast<long long>(image.width() / grid.step) * (image.height() / grid.step) >
           kMaxGridPixels) {
        ++grid.step;
    }
    grid.block = grid.step;
    grid.origin = (grid.step - 1) / 2.0;
    grid.width = image.width() / grid.step;
    grid.height = image.height() / grid.step;
    grid.levels.resize(static_cast<std::size_t>(grid.width) *
                       static_cast<std::size_t>(grid.height));
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(grid.width));
    const std::uint32_t cell = static_cast<std::uint32_t>(grid.step * grid.step);
    for (int j = 0; j < grid.height; ++j) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = j * grid.step; y < (j + 1) * grid.step; ++y) {
            const Color32* row = image.row(y);
            for (int i = 0; i < grid.width; ++i) {
                for (int x = i * grid.step; x < (i + 1) * grid.step; ++x) {
                    sums[static_cast<std::size_t>(i)] += blueOf(row[x]);
                }
            }
        }
        std::uint8_t* levels = grid.levels.data() + static_cast<std::ptrdiff_t>(j) * grid.width;
        for (int i = 0; i < grid.width; ++i) {
            const auto level = static_cast<std::uint8_t>((sums[i] + cell / 2) / cell);
            levels[i] = level;
            ++grid.histogram[level];
        }
    }
    return grid;
}

struct Split {
    int threshold;  // levels above it are bright
    double darkMean;
    double brightMean;
};

// Otsu's threshold: the split of the histogram with the largest variance between the classes.
// Where several splits tie (empty levels between two peaks) the middle one is taken.
std::optional<Split> otsuSplit(const std::array<long long, 256>& histogram) {
    double count = 0, sum = 0;
    for (int level = 0; level < 256; ++level) {
        count += static_cast<double>(histogram[level]);
        sum += static_cast<double>(histogram[level]) * level;
    }
    double darkCount = 0, darkSum = 0, best = 0;
    int first = -1, last = -1;
    for (int level = 0; level < 255; ++level) {
        darkCount += static_cast<double>(histogram[level]);
        darkSum += static_cast<double>(histogram[level]) * level;
        const double brightCount = count - darkCount;
        if (darkCount == 0 || brightCount == 0) {
            continue;
        }
        const double gap = (sum - darkSum) / brightCount - darkSum / darkCount;
        const double between = darkCount * brightCount * gap * gap;
        if (between > best) {
            best = between;
            first = last = level;
        } else if (between == best) {
            last = level;
        }
    }
    if (first < 0) {
        return std::nullopt;
    }
    Split split{(first + last) / 2, 0, 0};
    double dark = 0;
    darkSum = 0;
    for (int level = 0; level <= split.threshold; ++level) {
        dark += static_cast<double>(histogram[level]);
        darkSum += static_cast<double>(histogram[level]) * level;
    }
    split.darkMean = darkSum / dark;
    split.brightMean = (sum - darkSum) / (count - dark);
    return split;
}

// The noise of a pixel of the background, as a share of the step up to the disk: from the
// differences between neighbours along the grid's rows where both lie clearly on the dark side,
// whose median is robust to the odd star, hot pixel or edge. A pixel's noise sigma makes those
// differences sigma sqrt 2 wide, their median absolute value 0.674 of that.
double darkNoiseShare(const Grid& grid, const Split& split) {
    const double contrast = split.brightMean - split.darkMean;
    const double darkSide = split.threshold - contrast / 4;
    std::array<long long, 256> differences{};
    long long count = 0;
    for (int j = 0; j < grid.height; ++j) {
        const std::uint8_t* row = grid.levels.data() + static_cast<std::ptrdiff_t>(j) * grid.width;
        for (int i = 1; i < grid.width; ++i) {
            if (row[i] <= darkSide && row[i - 1] <= darkSide) {
                ++differences[static_cast<std::size_t>(std::abs(row[i] - row[i - 1]))];
                ++count;
            }
        }
    }
    long long seen = 0;
    int median = 0;
    while (median < 255 && 2 * (seen + differences[static_cast<std::size_t>(median)]) <= count) {
        seen += differences[static_cast<std::size_t>(median)];
        ++median;
    }
    const double sigma = count == 0 ? 0 : median / (0.674 * std::numbers::sqrt2);
    return sigma * grid.block / contrast;
}

// The grid of an image with the split of its levels into dark and bright; nothing, with the
// reason in whyNot, when no bright part stands clearly above the dark one.
struct SplitGrid {
    Grid grid;
    Split split;
};

std::optional<SplitGrid> splitGrid(Grid grid, std::string& whyNot) {
    const std::optional<Split> split = otsuSplit(grid.histogram);
    if (!split || split->brightMean - split->darkMean < kMinContrast) {
        whyNot = kNoDisk;
        return std::nullopt;
    }
    return SplitGrid{std::move(grid), *split};
}

// Where the levels cross the threshold between neighbours along the grid's rows and columns,
// placed between the two by linear interpolation, in image pixels.
std::vector<EdgePoint> thresholdCrossings(const Grid& grid, int threshold) {
    const double level = threshold + 0.5;
    const double step = grid.step, origin = grid.origin;
    std::vector<EdgePoint> crossings;
    // Where from `before` to `after` the level crosses the threshold, as a part of the way.
    const auto crossing = [&](std::uint8_t before, std::uint8_t after) -> std::optional<double> {
        if ((before > threshold) == (after > threshold)) {
            return std::nullopt;
        }
        return (level - before) / (after - before);
    };
    for (int j = 0; j < grid.height; ++j) {
        const std::uint8_t* row = grid.levels.data() + static_cast<std::ptrdiff_t>(j) * grid.width;
        for (int i = 0; i < grid.width; ++i) {
            if (const std::optional<double> f =
                    i > 0 ? crossing(row[i - 1], row[i]) : std::nullopt) {
                crossings.push_back({origin + step * (i - 1 + *f), origin + step * j});
            }
            if (const std::optional<double> f =
                    j > 0 ? crossing(row[i - grid.width], row[i]) : std::nullopt) {
                crossings.push_back({origin + step * i, origin + step * (j - 1 + *f)});
            }
        }
    }
    return crossings;
}

// The disk as the bright cells' centroid and the radius of their area.
std::optional<RoughDisk> diskOnGrid(const SplitGrid& splitGrid, std::string& whyNot) {
    const Grid& grid = splitGrid.grid;
    const Split& split = splitGrid.split;
    // Changes are counted only between levels clearly on either side of the threshold, so
    // that noise around a limb-darkened edge, where the levels cross it, does not count.
    const double margin = (split.brightMean - split.darkMean) / 4;
    std::array<int, 256> side{};
    for (int level = 0; level < 256; ++level) {
        if (level > split.threshold + margin) {
            side[level] = 1;
        } else if (level <= split.threshold - margin) {
            side[level] = -1;
        }
    }
    long long bright = 0, sumX = 0, sumY = 0, changes = 0;
    for (int j = 0; j < grid.height; ++j) {
        const std::uint8_t* row = grid.levels.data() + static_cast<std::ptrdiff_t>(j) * grid.width;
        for (int i = 0; i < grid.width; ++i) {
            if (row[i] > split.threshold) {
                ++bright;
                sumX += i;
                sumY += j;
            }
            const int here = side[row[i]];
            changes += (i > 0 && here * side[row[i - 1]] < 0) +
                       (j > 0 && here * side[row[i - grid.width]] < 0);
        }
    }
    const double rho = std::sqrt(static_cast<double>(bright) / std::numbers::pi);
    if (static_cast<double>(changes) > kMaxBoundaryExcess * 8 * rho) {
        whyNot = kNoDisk;
        return std::nullopt;
    }
    const double step = grid.step;
    return RoughDisk{
        CircleFit{grid.origin + step * static_cast<double>(sumX) / static_cast<double>(bright),
                  grid.origin + step * static_cast<double>(sumY) / static_cast<double>(bright),
                  step * rho},
        darkNoiseShare(grid, split)};
}

// The circle through the threshold's crossings, outliers left out.
std::optional<RoughDisk> arcOnGrid(const SplitGrid& splitGrid, std::string& whyNot) {
    const Grid& grid = splitGrid.grid;
    const std::vector<EdgePoint> crossings = thresholdCrossings(grid, splitGrid.split.threshold);
    // A circle crosses each row and each column at most twice; noise crosses everywhere.
    if (static_cast<double>(crossings.size()) >
        kMaxBoundaryExcess * 2 * (grid.width + grid.height)) {
        whyNot = kNoDisk;
        return std::nullopt;
    }
    const std::optional<RobustCircleFit> fit = fitCircleRobust(crossings);
    if (!fit || 2 * static_cast<std::size_t>(fit->pointsUsed) < crossings.size()) {
        whyNot =
            "The edge between the bright and the dark parts of the image is no arc of a circle.";
        return std::nullopt;
    }
    return RoughDisk{fit->circle, darkNoiseShare(grid, splitGrid.split)};
}

using GridEstimate = std::optional<RoughDisk> (*)(const SplitGrid&, std::string&);

// The estimate on the grid of single pixels and, where that fails, on the grid of block means,
// which finds a disk that a frame's noise hides pixel by pixel. A frame that neither shows is
// refused for the reason the single pixels gave.
std::optional<RoughDisk> estimateOnGrids(const Bitmap32& image, std::string& whyNot,
                                         GridEstimate estimate) {
    if (image.width() < 2 || image.height() < 2) {
        whyNot = image.empty() ? "The image is empty." : "The image is too narrow to hold a disk.";
        return std::nullopt;
    }
    if (const std::optional<SplitGrid> pixels = splitGrid(sampleGrid(image), whyNot)) {
        if (std::optional<RoughDisk> rough = estimate(*pixels, whyNot)) {
            return rough;
        }
    }
    if (image.width() < 2 * kNoisyBlock || image.height() < 2 * kNoisyBlock) {
        return std::nullopt;
    }
    std::string blocksWhyNot;
    if (const std::optional<SplitGrid> blocks = splitGrid(blockMeanGrid(image), blocksWhyNot)) {
        return estimate(*blocks, blocksWhyNot);
    }
    return std::nullopt;
}

}  // namespace

std::optional<RoughDisk> estimateSunDisk(const Bitmap32& image, std::string& whyNot) {
    return estimateOnGrids(image, whyNot, diskOnGrid);
}

std::optional<RoughDisk> estimateLimbArc(const Bitmap32& image, std::string& whyNot) {
    return estimateOnGrids(image, whyNot, arcOnGrid);
}

}  // namespace pyrelume
