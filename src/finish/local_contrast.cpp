#include "finish/local_contrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pyrelume {
namespace {

// Bins of a tile's histogram across the region's range of levels; the mapping is linear within
// a bin, so that it gives every 16-bit level its own.
constexpr int kBins = 256;
constexpr double kTileOfRadius = 1.0 / 3;
// A tile with fewer of the region's pixels takes its neighbours' mapping.
constexpr int kFewestPixels = 64;
// The share of the region's samples below the range the histograms span, and above it.
constexpr double kRangeTail = 0.001;

struct Region {
    const LimbCircle& limb;
    ContrastRegion kind;
    bool holds(int x, int y) const {
        const double dx = x - limb.centerX;
        const double dy = y - limb.centerY;
        const bool within = dx * dx + dy * dy < limb.radius * limb.radius;
        return within == (kind == ContrastRegion::Disk);
    }
    // The one-pixel ring about the centre the pixel lies in.
    std::size_t ringOf(int x, int y) const {
        return static_cast<std::size_t>(std::hypot(x - limb.centerX, y - limb.centerY));
    }
};

struct Box {
    int left, top, right, bottom;  // right and bottom beyond the last
};

// The levels of one channel the equalisation works on, a float a pixel of the box; negative
// for a pixel outside the region.
struct Levels {
    Box box;
    std::vector<float> values;
    float at(int x, int y) const {
        return values[static_cast<std::size_t>(y - box.top) *
                          static_cast<std::size_t>(box.right - box.left) +
                      static_cast<std::size_t>(x - box.left)];
    }
};

// The levels the region spans, but for the rarest at either end.
struct LevelRange {
    double low;
    double high;
};

LevelRange rangeOf(const Levels& levels) {
    std::vector<long> counts(65536);
    long total = 0;
    for (const float level : levels.values) {
        if (level >= 0) {
            ++counts[static_cast<std::size_t>(std::min(65535.0f, level))];
            ++total;
        }
    }
    const auto level = [&](double share) {
        long below = 0;
        for (std::size_t v = 0; v < counts.size(); ++v) {
            below += counts[v];
            if (static_cast<double>(below) > share * static_cast<double>(total)) {
                return static_cast<double>(v);
            }
        }
        return 65535.0;
    };
    return {level(kRangeTail), level(1 - kRangeTail) + 1};
}

class TileGrid {
public:
    TileGrid(const Levels& levels, int side, LevelRange range, double clipLimit)
        : box_(levels.box), side_(side), range_(range) {
        const Box& box = levels.box;
        columns_ = std::max(1, (box.right - box.left + side - 1) / side);
        rows_ = std::max(1, (box.bottom - box.top + side - 1) / side);
        mappings_.resize(static_cast<std::size_t>(columns_ * rows_));
        std::vector<int> histogram(kBins);
        for (int ty = 0; ty < rows_; ++ty) {
            for (int tx = 0; tx < columns_; ++tx) {
                std::fill(histogram.begin(), histogram.end(), 0);
                int count = 0;
                const int bottom = std::min(box.bottom, box.top + (ty + 1) * side);
                const int right = std::min(box.right, box.left + (tx + 1) * side);
                for (int y = box.top + ty * side; y < bottom; ++y) {
                    for (int x = box.left + tx * side; x < right; ++x) {
                        if (const float level = levels.at(x, y); level >= 0) {
                            ++histogram[static_cast<std::size_t>(binOf(level))];
                            ++count;
                        }
                    }
                }
                if (count >= kFewestPixels) {
                    mappings_[static_cast<std::size_t>(ty * columns_ + tx)] =
                        clippedMapping(histogram, count, clipLimit);
                }
            }
        }
        fillEmptyTiles();
    }

    // The level the tiles around (x, y) map `level` to, blended by the distance to their
    // centres; where no tile has a mapping, the level itself.
    double map(int x, int y, double level) const {
        const double gx = std::clamp((x - box_.left + 0.5) / side_ - 0.5, 0.0, columns_ - 1.0);
        const double gy = std::clamp((y - box_.top + 0.5) / side_ - 0.5, 0.0, rows_ - 1.0);
        const int x0 = static_cast<int>(gx);
        const int y0 = static_cast<int>(gy);
        const int x1 = std::min(x0 + 1, columns_ - 1);
        const int y1 = std::min(y0 + 1, rows_ - 1);
        const double fx = gx - x0;
        const double fy = gy - y0;
        const double top = (1 - fx) * mapped(x0, y0, level) + fx * mapped(x1, y0, level);
        const double bottom = (1 - fx) * mapped(x0, y1, level) + fx * mapped(x1, y1, level);
        return (1 - fy) * top + fy * bottom;
    }

private:
    // The clipped histogram's cumulative share below each bin's start, and 1 after the last.
    using Mapping = std::vector<double>;

    double position(double level) const {
        return std::clamp((level - range_.low) / (range_.high - range_.low) * kBins, 0.0,
                          static_cast<double>(kBins));
    }
    int binOf(double level) const { return std::min(kBins - 1, static_cast<int>(position(level))); }

    static Mapping clippedMapping(const std::vector<int>& histogram, int count, double clipLimit) {
        const double limit = clipLimit * count / kBins;
        double excess = 0;
        for (const int height : histogram) {
            excess += std::max(0.0, height - limit);
        }
        Mapping mapping(kBins + 1);
        double sum = 0;
        for (std::size_t b = 0; b < histogram.size(); ++b) {
            mapping[b] = sum / count;
            sum += std::min<double>(histogram[b], limit) + excess / kBins;
        }
        mapping[kBins] = 1;
        return mapping;
    }

    // A tile with too few of the region's pixels (across the limb, on the other side of it)
    // takes the mean mapping of its neighbours that have one, ring by ring outward: an identity
    // there would show its edge as a line where the blend meets the equalised tiles.
    void fillEmptyTiles() {
        for (bool filled = true; filled;) {
            filled = false;
            std::vector<Mapping> next = mappings_;
            for (int ty = 0; ty < rows_; ++ty) {
                for (int tx = 0; tx < columns_; ++tx) {
                    Mapping& mapping = next[static_cast<std::size_t>(ty * columns_ + tx)];
                    if (!mapping.empty()) {
                        continue;
                    }
                    int neighbours = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = tx + dx;
                            const int ny = ty + dy;
                            if (nx < 0 || ny < 0 || nx >= columns_ || ny >= rows_) {
                                continue;
                            }
                            const Mapping& beside =
                                mappings_[static_cast<std::size_t>(ny * columns_ + nx)];
                            if (beside.empty()) {
                                continue;
                            }
                            mapping.resize(beside.size());
                            for (std::size_t b = 0; b < beside.size(); ++b) {
                                mapping[b] += beside[b];
                            }
                            ++neighbours;
                        }
                    }
                    for (double& share : mapping) {
                        share /= neighbours;
                    }
                    filled = filled || neighbours > 0;
                }
            }
            mappings_ = std::move(next);
        }
    }

    double mapped(int tx, int ty, double level) const {
        const Mapping& mapping = mappings_[static_cast<std::size_t>(ty * columns_ + tx)];
        if (mapping.empty() || level < range_.low || level >= range_.high) {
            return level;
        }
        const double at = position(level);
        const auto bin = static_cast<std::size_t>(std::min(kBins - 1, static_cast<int>(at)));
        const double share = mapping[bin] + (at - bin) * (mapping[bin + 1] - mapping[bin]);
        return range_.low + share * (range_.high - range_.low);
    }

    Box box_;
    int side_;
    LevelRange range_;
    int columns_ = 1, rows_ = 1;
    std::vector<Mapping> mappings_;
};

}  // namespace

void equaliseLocally(Image16& picture, const LimbCircle& limb, ContrastRegion region,
                     double clipLimit) {
    if (picture.empty() || clipLimit <= 1 || !(limb.radius >= 1) || !std::isfinite(limb.radius) ||
        !std::isfinite(limb.centerX) || !std::isfinite(limb.centerY)) {
        return;
    }
    const Region within{limb, region};
    Box box{0, 0, picture.width(), picture.height()};
    if (region == ContrastRegion::Disk) {
        const auto clampTo = [](double value, int high) {
            return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(high)));
        };
        box = {clampTo(std::floor(limb.centerX - limb.radius), picture.width()),
               clampTo(std::floor(limb.centerY - limb.radius), picture.height()),
               clampTo(std::ceil(limb.centerX + limb.radius) + 1, picture.width()),
               clampTo(std::ceil(limb.centerY + limb.radius) + 1, picture.height())};
    }
    if (box.right <= box.left || box.bottom <= box.top) {
        return;
    }
    const int side = std::max(8, static_cast<int>(std::lround(limb.radius * kTileOfRadius)));
    const int channels = picture.channels();
    const auto nearLimb = [&](std::size_t ring) {
        const double apart =
            std::min(1.0, std::abs(static_cast<double>(ring) + 0.5 - limb.radius) / side);
        return 1 - apart * apart * (3 - 2 * apart);
    };
    // The ring a tile's side from the limb within the region, where the band about the limb ends.
    const auto bandEdge = static_cast<std::size_t>(
        std::max(0.0, limb.radius + (region == ContrastRegion::Disk ? -side : side)));
    Levels levels{box, std::vector<float>(static_cast<std::size_t>(box.right - box.left) *
                                          static_cast<std::size_t>(box.bottom - box.top))};
    for (int channel = 0; channel < channels; ++channel) {
        // The mean profile across the limb, rising or falling steeply, is no detail to raise:
        // the equalisation sees the levels less it within a tile's side of the limb (less the
        // level at the band's edge, so they join the levels beyond it), and its change is added
        // to the levels themselves.
        std::vector<double> ringSum, ringCount;
        const auto ringOf = [&](int x, int y) { return within.ringOf(x, y); };
        for (int y = box.top; y < box.bottom; ++y) {
            const std::uint16_t* row = picture.row(y);
            for (int x = box.left; x < box.right; ++x) {
                if (!within.holds(x, y)) {
                    continue;
                }
                const std::size_t ring = ringOf(x, y);
                if (ring >= ringSum.size()) {
                    ringSum.resize(ring + 1);
                    ringCount.resize(ring + 1);
                }
                ringSum[ring] += row[x * channels + channel];
                ringCount[ring] += 1;
            }
        }
        const auto profile = [&](std::size_t ring) {
            return ring < ringSum.size() && ringCount[ring] > 0 ? ringSum[ring] / ringCount[ring]
                                                                : 0.0;
        };
        const double edgeLevel = profile(std::min(bandEdge, ringSum.size() - 1));
        const auto levelAt = [&](int x, int y) -> float {
            const std::size_t ring = ringOf(x, y);
            const double weight = nearLimb(ring);
            const double level = picture.row(y)[x * channels + channel];
            return static_cast<float>(std::clamp(
                level - (weight > 0 ? weight * (profile(ring) - edgeLevel) : 0.0), 0.0, 65535.0));
        };
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                levels.values[static_cast<std::size_t>(y - box.top) *
                                  static_cast<std::size_t>(box.right - box.left) +
                              static_cast<std::size_t>(x - box.left)] =
                    within.holds(x, y) ? levelAt(x, y) : -1.0f;
            }
        }
        const LevelRange range = rangeOf(levels);
        if (range.high - range.low < 2) {
            continue;
        }
        const TileGrid tiles(levels, side, range, clipLimit);
        // What remains of the change in the mean of each ring near the limb is taken back out
        // too, so that the step across the limb stays as it was.
        std::vector<double> changeSum(ringSum.size());
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                if (const float level = levels.at(x, y); level >= 0) {
                    changeSum[ringOf(x, y)] += tiles.map(x, y, level) - level;
                }
            }
        }
        for (int y = box.top; y < box.bottom; ++y) {
            std::uint16_t* row = picture.row(y);
            for (int x = box.left; x < box.right; ++x) {
                const float level = levels.at(x, y);
                if (level < 0) {
                    continue;
                }
                const std::size_t ring = ringOf(x, y);
                const double change = tiles.map(x, y, level) - level -
                                      nearLimb(ring) * changeSum[ring] / ringCount[ring];
                std::uint16_t& sample = row[x * channels + channel];
                sample = static_cast<std::uint16_t>(
                    std::clamp(std::lround(sample + change), 0L, 65535L));
            }
        }
    }
}

}  // namespace pyrelume
