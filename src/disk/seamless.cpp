#include "disk/seamless.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pyrelume {

namespace {

// The disk's edge level is its mean this far inside the limb: beyond the blur, before the
// limb darkening has gone far.
constexpr double kEdgeFar = 8;
constexpr double kEdgeNear = 4;
constexpr double kBinsPerPixel = 4;
constexpr int kSmoothingBins = 2;  // each side: half a pixel
// The edge level also varies around the limb (limb darkening that is not quite symmetric, an
// outline that fits one side better than the other): it is measured in sectors of 4 degrees
// and read between their middles.
constexpr int kSectors = 90;

// Which pixels the transition covers, and their distance from the limb.
struct Ring {
    double centerX, centerY;
    double major, minor;  // semi-axes of the limb
    double cosine, sine;  // of the major axis's angle
    double offset;        // moves the limb outward
    double inner;         // distances from the limb, pixels
    double outer;

    int bins() const { return static_cast<int>(std::ceil((outer - inner) * kBinsPerPixel)) + 1; }
    double binPosition(double d) const { return (d - inner) * kBinsPerPixel; }
    double distanceOfBin(int bin) const { return inner + bin / kBinsPerPixel; }

    // How far (dx, dy) from the centre lies beyond the limb, along the ray from the centre.
    double distance(double dx, double dy) const {
        const double r = std::sqrt(dx * dx + dy * dy);
        if (major == minor) {
            return r - major - offset;
        }
        const double along = (dx * cosine + dy * sine) / major;
        const double across = (dy * cosine - dx * sine) / minor;
        const double scaled = std::sqrt(along * along + across * across);
        return (scaled > 0 ? r - r / scaled : -minor) - offset;
    }
    // Every pixel within this distance of the centre lies inside the ring's inner edge, every
    // one beyond the other outside its outer edge.
    double innerReach() const { return minor + offset + inner; }
    double outerReach() const { return major + offset + outer; }
};

double smoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Rows and columns of `target` within reach of the ring's outer edge, clipped to the frame.
struct Span {
    int first, last;
};
Span reach(double center, double extent, int size) {
    const double low = std::floor(center - extent), high = std::ceil(center + extent);
    return {static_cast<int>(std::max(0.0, low)),
            static_cast<int>(std::min(static_cast<double>(size - 1), high))};
}

// The mean of a pixel's channels.
double level(const std::uint16_t* pixel, int channels) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) {
        sum += pixel[c];
    }
    return sum / channels;
}

// Visits the pixels of `target` within the ring's outer edge whose moved disk pixel exists:
// those surely inside the ring's inner edge as runs of a row, interior(y, sourceY, first,
// last), the others one by one with their distance d from the limb, visit(x, y, sourceX,
// sourceY, d). So the ring alone costs a distance a pixel.
template <typename Interior, typename Visit>
void forEachPixel(const Image16& disk, const Image16& target, const Ring& ring, Point offset,
                  Interior interior, Visit visit) {
    const double extent = ring.outerReach();
    if (!(extent >= 0) || target.empty()) {
        return;
    }
    const double innerRadius = std::max(0.0, ring.innerReach());
    const Span rows = reach(ring.centerY, extent, target.height());
    // Target columns whose moved disk pixel exists.
    const long long sourceFirst = std::max<long long>(0, offset.X);
    const long long sourceLast =
        std::min<long long>(target.width() - 1LL, disk.width() - 1LL + offset.X);
    for (int y = rows.first; y <= rows.last; ++y) {
        const long long sourceY = static_cast<long long>(y) - offset.Y;
        if (sourceY < 0 || sourceY >= disk.height()) {
            continue;
        }
        const double dy = y - ring.centerY;
        const double outerChord = extent * extent - dy * dy;
        if (outerChord < 0) {
            continue;
        }
        // A pixel of margin either way for rounding.
        const double outerHalf = std::sqrt(outerChord) + 1;
        const long long first =
            std::max(sourceFirst, static_cast<long long>(std::ceil(ring.centerX - outerHalf)));
        const long long last =
            std::min(sourceLast, static_cast<long long>(std::floor(ring.centerX + outerHalf)));
        const double innerChord = innerRadius * innerRadius - dy * dy;
        const double innerHalf = innerChord > 0 ? std::sqrt(innerChord) - 1 : -1;
        long long insideFirst = 1, insideLast = 0;
        if (innerHalf >= 0) {
            insideFirst =
                std::max(first, static_cast<long long>(std::ceil(ring.centerX - innerHalf)));
            insideLast =
                std::min(last, static_cast<long long>(std::floor(ring.centerX + innerHalf)));
        }
        const int sy = static_cast<int>(sourceY);
        for (long long x = first; x <= last; ++x) {
            if (x == insideFirst && insideFirst <= insideLast) {
                interior(y, sy, static_cast<int>(insideFirst), static_cast<int>(insideLast));
                x = insideLast;
                continue;
            }
            const double d = ring.distance(static_cast<double>(x) - ring.centerX, dy);
            if (d <= ring.outer) {
                visit(static_cast<int>(x), y, static_cast<int>(x - offset.X), sy, d);
            }
        }
    }
}

// Where around the limb (dx, dy) from the centre lies, in sectors: 0 to kSectors.
double sectorPosition(double dx, double dy) {
    return (std::atan2(dy, dx) + std::numbers::pi) / (2 * std::numbers::pi) * kSectors;
}

// Mean disk and prominence levels in bins of a quarter pixel across the ring, each then
// averaged over half a pixel either side; and the disk's edge level in each sector.
struct Profile {
    std::vector<double> disk, prominence;
    std::vector<double> count;
    std::vector<double> sectorEdge;  // empty when the ring does not reach the edge band

    // The edge level in direction (dx, dy), between the middles of the nearest two sectors.
    double edgeAt(double dx, double dy) const {
        const double position = sectorPosition(dx, dy) - 0.5;
        const double below = std::floor(position);
        const int first = (static_cast<int>(below) + kSectors) % kSectors;
        const int second = (first + 1) % kSectors;
        const double t = position - below;
        return sectorEdge[first] + (sectorEdge[second] - sectorEdge[first]) * t;
    }
};

bool inEdgeBand(double d) {
    return d >= -kEdgeFar && d <= -kEdgeNear;
}

Profile measure(const Image16& disk, const Image16& target, const Ring& ring, Point offset) {
    const int bins = ring.bins();
    Profile sums{
        std::vector<double>(bins), std::vector<double>(bins), std::vector<double>(bins), {}};
    std::vector<double> sectorSum(kSectors), sectorCount(kSectors);
    const int channels = target.channels();
    const auto skip = [](int, int, int, int) {};
    forEachPixel(disk, target, ring, offset, skip, [&](int x, int y, int sx, int sy, double d) {
        if (d < ring.inner) {
            return;
        }
        const int bin = static_cast<int>(std::lround(ring.binPosition(d)));
        const double diskLevel =
            level(disk.row(sy) + static_cast<std::size_t>(sx) * channels, channels);
        sums.disk[bin] += diskLevel;
        sums.prominence[bin] +=
            level(target.row(y) + static_cast<std::size_t>(x) * channels, channels);
        sums.count[bin] += 1;
        if (inEdgeBand(d)) {
            const int sector = std::min(
                kSectors - 1, static_cast<int>(sectorPosition(x - ring.centerX, y - ring.centerY)));
            sectorSum[sector] += diskLevel;
            sectorCount[sector] += 1;
        }
    });
    Profile means{
        std::vector<double>(bins), std::vector<double>(bins), std::vector<double>(bins), {}};
    for (int bin = 0; bin < bins; ++bin) {
        double disk = 0, prominence = 0, count = 0;
        for (int near = std::max(0, bin - kSmoothingBins);
             near <= std::min(bins - 1, bin + kSmoothingBins); ++near) {
            disk += sums.disk[near];
            prominence += sums.prominence[near];
            count += sums.count[near];
        }
        means.count[bin] = count;
        if (count > 0) {
            means.disk[bin] = disk / count;
            means.prominence[bin] = prominence / count;
        }
    }
    // A sector the frame cuts off takes the level of the whole band.
    const double bandCount = std::accumulate(sectorCount.begin(), sectorCount.end(), 0.0);
    if (bandCount > 0) {
        const double bandLevel =
            std::accumulate(sectorSum.begin(), sectorSum.end(), 0.0) / bandCount;
        means.sectorEdge.resize(kSectors);
        for (int sector = 0; sector < kSectors; ++sector) {
            means.sectorEdge[sector] =
                sectorCount[sector] > 0 ? sectorSum[sector] / sectorCount[sector] : bandLevel;
        }
    }
    return means;
}

// The disk's mean level 4 to 8 px inside the limb (as far as the ring reaches there).
std::optional<double> edgeLevel(const Profile& profile, const Ring& ring) {
    double sum = 0, count = 0;
    for (int bin = 0; bin < static_cast<int>(profile.count.size()); ++bin) {
        const double d = ring.distanceOfBin(bin);
        if (inEdgeBand(d) && profile.count[bin] > 0) {
            sum += profile.disk[bin] * profile.count[bin];
            count += profile.count[bin];
        }
    }
    return count > 0 ? std::optional(sum / count) : std::nullopt;
}

// The prominence view's weight in each bin.
std::vector<double> weights(const Profile& profile, const Ring& ring) {
    const int bins = ring.bins();
    std::vector<double> w(bins, 0.0);
    const std::optional<double> edge = edgeLevel(profile, ring);
    double highest = 0;
    for (int bin = 0; bin < bins; ++bin) {
        const double d = ring.distanceOfBin(bin);
        double wanted = d > 0 ? 1.0 : 0.0;  // no profile here, or views that do not differ
        const double disk = profile.disk[bin], prominence = profile.prominence[bin];
        if (edge && profile.count[bin] > 0 && prominence > disk) {
            const double aim = std::max(disk, std::min(prominence, *edge));
            wanted = (aim - disk) / (prominence - disk);
        }
        // Never falling outward; nothing of the view where the ring begins, all of it from
        // the feather's end.
        highest = std::max(highest, wanted);
        const double begin = smoothStep((d - ring.inner) / 2);
        const double finish =
            ring.outer > 0 ? smoothStep((d - ring.outer / 2) / (ring.outer / 2)) : (d >= 0);
        w[bin] = std::max(highest * begin, finish);
    }
    return w;
}

}  // namespace

void composeSeamless(const Image16& disk, Image16& target, const LimbOutline& limb, Point offset,
                     const SeamlessOptions& options) {
    if (disk.channels() != target.channels()) {
        throw std::invalid_argument("the disk and prominence pictures differ in channels");
    }
    // The limb moved inward no further than the centre.
    const double limbOffset = std::max(options.limbOffset, -limb.minor);
    const Ring ring{limb.centerX + offset.X,
                    limb.centerY + offset.Y,
                    limb.major,
                    limb.minor,
                    std::cos(limb.angle),
                    std::sin(limb.angle),
                    limbOffset,
                    -std::min(kEdgeFar, limb.minor + limbOffset),
                    std::max(0.0, options.feather)};
    const Profile profile = measure(disk, target, ring, offset);
    const std::vector<double> w = weights(profile, ring);
    const int channels = target.channels();
    const int lastBin = static_cast<int>(w.size()) - 1;
    const auto copyRun = [&](int y, int sy, int first, int last) {
        const std::uint16_t* from =
            disk.row(sy) + (static_cast<std::ptrdiff_t>(first) - offset.X) * channels;
        std::copy(from, from + static_cast<std::ptrdiff_t>(last - first + 1) * channels,
                  target.row(y) + static_cast<std::ptrdiff_t>(first) * channels);
    };
    forEachPixel(disk, target, ring, offset, copyRun, [&](int x, int y, int sx, int sy, double d) {
        const std::uint16_t* from = disk.row(sy) + static_cast<std::size_t>(sx) * channels;
        std::uint16_t* to = target.row(y) + static_cast<std::size_t>(x) * channels;
        if (d < ring.inner) {
            std::copy(from, from + channels, to);
            return;
        }
        const double position = std::clamp(ring.binPosition(d), 0.0, static_cast<double>(lastBin));
        const int bin = std::min(static_cast<int>(position), std::max(0, lastBin - 1));
        const double fraction = position - bin;
        const double weight = w[bin] + (w[std::min(bin + 1, lastBin)] - w[bin]) * fraction;
        // Where the mean profile lets the view in early, one side of the limb may still be
        // brighter than its own edge: nothing of the mix rises above that, unless the disk
        // itself does.
        const double edge = profile.sectorEdge.empty()
                                ? 65535.0
                                : profile.edgeAt(x - ring.centerX, y - ring.centerY);
        for (int c = 0; c < channels; ++c) {
            const double mixed = from[c] + (to[c] - from[c]) * weight;
            const double cap = std::max(static_cast<double>(from[c]), edge);
            to[c] = static_cast<std::uint16_t>(std::min(mixed, cap) + 0.5);
        }
    });
}

}  // namespace pyrelume
