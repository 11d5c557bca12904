#include "stack/stack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <numeric>

#include "align/phase_correlation.h"
#include "image/every_core.h"
#include "patch_shift.h"
#include "stack/planes.h"

namespace pyrelume {

namespace {

using stacking::PatchCorrelator;
using stacking::Planes;

// A point's shift in a frame is trusted when its correlation peak stands this far above the
// rest; below, the patch found nothing like itself (blur, noise) and the frame is left out there.
constexpr double kLeastClarity = 1.6;
// The share of the best frames averaged into the reference the points are placed and aligned on.
constexpr double kReferenceShare = 0.1;
// Frames looked at before the first pass to choose the one every frame is aligned against.
constexpr int kScoutedFrames = 16;
// Empty sky: a patch whose detail is below this many times the least detailed patches', where
// the picture has sky at all (its most detailed patches far above its least).
constexpr double kSkyDetailFactor = 6;
constexpr double kSkyContrast = 30;

// A shift as it is kept: 64ths of a pixel in 16 bits, up to 511 pixels either way, far beyond
// what air moves a picture; a shift beyond is taken as failed, as are those found unclear.
constexpr std::int16_t kFailedShift = std::numeric_limits<std::int16_t>::min();
std::int16_t toShift(double pixels) {
    const double units = std::round(pixels * 64);
    return std::abs(units) < 32767 ? static_cast<std::int16_t>(units) : kFailedShift;
}
double fromShift(std::int16_t units) {
    return units / 64.0;
}

struct FrameFacts {
    bool usable = false;
    double quality = 0;
    double brightness = 0;
    double dx = 0;
    double dy = 0;
};

// A frame binned `bin` x `bin` as 16-bit gray: what the whole-frame shift is measured on.
Image16 binnedGray(const Planes& luminance, int bin) {
    const int w = luminance.width / bin;
    const int h = luminance.height / bin;
    Image16 binned(w, h, 1);
    const float scale = 65535.0f / static_cast<float>(bin * bin);
    for (int y = 0; y < h; ++y) {
        std::uint16_t* out = binned.row(y);
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int j = 0; j < bin; ++j) {
                const float* row = luminance.row(y * bin + j) + x * bin;
                for (int i = 0; i < bin; ++i) {
                    sum += row[i];
                }
            }
            out[x] = static_cast<std::uint16_t>(std::clamp(sum * scale + 0.5f, 0.0f, 65535.0f));
        }
    }
    return binned;
}

double meanOf(const Planes& planes) {
    return std::accumulate(planes.samples.begin(), planes.samples.end(), 0.0) /
           static_cast<double>(planes.samples.size());
}

// Runs work(index) over `indices` on `threads` threads, each taking the next index as it ends
// one, with its own state made by makeState.
template <typename MakeState, typename Work>
void overFrames(const std::vector<int>& indices, int threads, MakeState makeState, Work work) {
    std::atomic<std::size_t> next{0};
    runOnThreads(threadsFor(std::min<std::size_t>(indices.size(), std::size_t(threads))),
                 [&](std::size_t thread) {
                     auto state = makeState(thread);
                     for (std::size_t i = next++; i < indices.size(); i = next++) {
                         work(indices[i], *state);
                     }
                 });
}

// The centres of the points: a grid of half a patch's step over the picture, kept where the
// reference shows structure, and nowhere in empty sky.
std::vector<AlignmentPoint> placePoints(const Planes& reference, int size) {
    const int w = reference.width;
    const int h = reference.height;
    const int half = size / 2;
    std::vector<AlignmentPoint> candidates;
    std::vector<double> detail;
    for (int cy = half; cy + half <= h; cy += half) {
        for (int cx = half; cx + half <= w; cx += half) {
            double energy = 0;
            for (int y = std::max(cy - half, 1); y < std::min(cy + half, h - 1); ++y) {
                const float* up = reference.row(y - 1);
                const float* row = reference.row(y);
                const float* down = reference.row(y + 1);
                for (int x = std::max(cx - half, 1); x < std::min(cx + half, w - 1); ++x) {
                    const double gx = row[x + 1] - row[x - 1];
                    const double gy = down[x] - up[x];
                    energy += gx * gx + gy * gy;
                }
            }
            candidates.push_back({cx, cy});
            detail.push_back(energy);
        }
    }
    if (candidates.empty()) {
        return candidates;
    }
    std::vector<double> sorted = detail;
    std::sort(sorted.begin(), sorted.end());
    const double least = sorted[sorted.size() / 20];
    const double most = sorted[sorted.size() * 19 / 20];
    const double floor = most > kSkyContrast * least ? kSkyDetailFactor * least : 0;
    std::vector<AlignmentPoint> points;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (detail[i] > floor) {
            points.push_back(candidates[i]);
        }
    }
    return points;
}

// The points' shifts in one frame, on the lattice of the points' places, half a patch apart:
// each node's shift, whether it holds one, and whether its point keeps the frame.
struct NodeField {
    int columns = 0;
    int rows = 0;
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> measured;
    std::vector<float> keeps;
};

// Adds `frame`, warped by the field, into `sums` and `weights` where the points that keep it lie,
// under their tents. Each pixel lies under the tents of the four nodes about it; its shift is
// the mean of theirs weighted by the tents, and its weight the tents of those that keep the frame.
// Block by block between four nodes, those where none keeps the frame are skipped.
void addWarped(const Planes& frame, const NodeField& field, int half, Planes& sums,
               std::vector<float>& weights) {
    const auto node = [&](int i, int j, const std::vector<float>& values) {
        return i >= 0 && j >= 0 && i < field.columns && j < field.rows
                   ? values[std::size_t(j) * field.columns + i]
                   : 0.0f;
    };
    for (int j = -1; j < field.rows; ++j) {
        for (int i = -1; i < field.columns; ++i) {
            const float keeps[4] = {node(i, j, field.keeps), node(i + 1, j, field.keeps),
                                    node(i, j + 1, field.keeps), node(i + 1, j + 1, field.keeps)};
            if (keeps[0] + keeps[1] + keeps[2] + keeps[3] <= 0) {
                continue;
            }
            const float measured[4] = {node(i, j, field.measured), node(i + 1, j, field.measured),
                                       node(i, j + 1, field.measured),
                                       node(i + 1, j + 1, field.measured)};
            const float fieldX[4] = {node(i, j, field.x), node(i + 1, j, field.x),
                                     node(i, j + 1, field.x), node(i + 1, j + 1, field.x)};
            const float fieldY[4] = {node(i, j, field.y), node(i + 1, j, field.y),
                                     node(i, j + 1, field.y), node(i + 1, j + 1, field.y)};
            const int x0 = half + i * half;
            const int y0 = half + j * half;
            for (int y = std::max(y0, 0); y < std::min(y0 + half, frame.height); ++y) {
                const float fy = (static_cast<float>(y - y0) + 0.5f) / half;
                float* sum = sums.row(y);
                float* weight = weights.data() + std::size_t(y) * frame.width;
                for (int x = std::max(x0, 0); x < std::min(x0 + half, frame.width); ++x) {
                    const float fx = (static_cast<float>(x - x0) + 0.5f) / half;
                    const float tents[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy,
                                            fx * fy};
                    float kept = 0;
                    float spread = 0;
                    float dx = 0;
                    float dy = 0;
                    for (int k = 0; k < 4; ++k) {
                        kept += tents[k] * keeps[k];
                        spread += tents[k] * measured[k];
                        dx += tents[k] * measured[k] * fieldX[k];
                        dy += tents[k] * measured[k] * fieldY[k];
                    }
                    if (kept <= 0) {
                        continue;
                    }
                    float samples[3];
                    stacking::samplePixel(frame, x + dx / spread, y + dy / spread, samples);
                    weight[x] += kept;
                    for (int c = 0; c < frame.channels; ++c) {
                        sum[x * frame.channels + c] += kept * samples[c];
                    }
                }
            }
        }
    }
}

}  // namespace

StackedVideo stackVideo(const VideoFrames& video, const StackSettings& settings, int jobs,
                        const StackProgress& progress) {
    const int count = video.count;
    if (count <= 0) {
        throw StackError(StackFault::NoFrames, "the video holds no frame");
    }
    const int size = std::clamp(settings.pointSize / 2 * 2, kSmallestPointSize, kLargestPointSize);
    const int threads = std::max(1, jobs);
    const auto report = [&](int pass, int done, int total) {
        if (progress) {
            progress(pass, done, total);
        }
    };
    // A frame that cannot be read is left out, and the rest stacked.
    const auto readFrame = [&](int index) -> std::optional<Image16> {
        try {
            return video.read(index);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };

    // The frame every frame is first aligned against: the most detailed of a few spread over
    // the video.
    std::optional<Image16> scout;
    double scoutQuality = -1;
    int width = 0;
    int height = 0;
    int channels = 0;
    const int scouted = std::min(count, kScoutedFrames);
    for (int i = 0; i < scouted; ++i) {
        std::optional<Image16> frame =
            readFrame(static_cast<int>(std::int64_t(i) * count / scouted));
        if (!frame) {
            continue;
        }
        if (width == 0) {
            width = frame->width();
            height = frame->height();
            channels = frame->channels();
            if (width < 64 || height < 64 || width < size || height < size) {
                throw StackError(StackFault::TooSmall,
                                 "its frames of " + std::to_string(width) + " x " +
                                     std::to_string(height) +
                                     " pixels are too small to stack (64 x 64 at least, and a "
                                     "point's size)");
            }
        }
        const Planes luminance = stacking::luminanceOf(*frame);
        int columns = 0;
        int rows = 0;
        const std::vector<float> cells = stacking::detailOfCells(luminance, 16, columns, rows);
        const double brightness = meanOf(luminance);
        const double quality = std::accumulate(cells.begin(), cells.end(), 0.0) /
                               std::max(brightness * brightness, 1e-12);
        if (quality > scoutQuality) {
            scoutQuality = quality;
            scout = std::move(frame);
        }
    }
    if (!scout) {
        throw StackError(StackFault::NoUsableFrame, "not one of its frames can be read");
    }
    const int bin = std::clamp(std::min(width, height) / 256, 1, 4);
    const PhaseCorrelator aligner(binnedGray(stacking::luminanceOf(*scout), bin));
    scout.reset();

    // First pass, every frame: its detail, whole and cell by cell, and its whole shift.
    // Cells of half a point's side: each point's patch covers about four.
    const int cell = std::max(8, size / 4 * 2);
    int columns = (width + cell - 1) / cell;
    int rows = (height + cell - 1) / cell;
    const std::size_t cellCount = static_cast<std::size_t>(columns) * rows;
    std::vector<float> cells(cellCount * static_cast<std::size_t>(count));
    std::vector<FrameFacts> facts(static_cast<std::size_t>(count));
    std::vector<int> everyFrame(static_cast<std::size_t>(count));
    std::iota(everyFrame.begin(), everyFrame.end(), 0);
    std::atomic<int> done{0};
    std::mutex reportLock;
    bool uneven = false;
    overFrames(
        everyFrame, threads, [](std::size_t) { return std::make_unique<int>(0); },
        [&](int index, int&) {
            FrameFacts& frameFacts = facts[static_cast<std::size_t>(index)];
            if (std::optional<Image16> frame = readFrame(index)) {
                if (frame->width() != width || frame->height() != height ||
                    frame->channels() != channels) {
                    uneven = true;
                } else {
                    const Planes luminance = stacking::luminanceOf(*frame);
                    int c = 0;
                    int r = 0;
                    const std::vector<float> own = stacking::detailOfCells(luminance, cell, c, r);
                    std::copy(own.begin(), own.end(), cells.begin() + cellCount * index);
                    frameFacts.brightness = meanOf(luminance);
                    frameFacts.quality =
                        std::accumulate(own.begin(), own.end(), 0.0) /
                        std::max(frameFacts.brightness * frameFacts.brightness, 1e-12);
                    const ImageShift shift = aligner.shiftOf(binnedGray(luminance, bin));
                    frameFacts.dx = shift.dx * bin;
                    frameFacts.dy = shift.dy * bin;
                    frameFacts.usable = trustOf(shift) == ShiftTrust::Trusted;
                }
            }
            const std::lock_guard lock(reportLock);
            report(1, ++done, count);
        });
    if (uneven) {
        throw StackError(StackFault::UnevenFrames, "its frames are not all of one size and colour");
    }
    std::vector<int> usable;
    for (int i = 0; i < count; ++i) {
        if (facts[i].usable) {
            usable.push_back(i);
        }
    }
    if (usable.empty()) {
        throw StackError(StackFault::NoUsableFrame, "not one of its frames can be aligned");
    }
    std::sort(usable.begin(), usable.end(),
              [&](int a, int b) { return facts[a].quality > facts[b].quality; });
    StackedVideo result;
    result.bestFrame = usable.front();
    result.framesAligned = static_cast<int>(usable.size());
    // Every shift from the best frame's place.
    const double baseX = facts[result.bestFrame].dx;
    const double baseY = facts[result.bestFrame].dy;
    for (FrameFacts& frameFacts : facts) {
        frameFacts.dx -= baseX;
        frameFacts.dy -= baseY;
    }

    std::vector<char> contributed(static_cast<std::size_t>(count), 0);

    // Second pass, the best frames: the reference, shifted as a whole and averaged.
    const int referenceCount = std::clamp(
        static_cast<int>(std::lround(kReferenceShare * static_cast<double>(usable.size()))),
        std::min<int>(3, static_cast<int>(usable.size())), static_cast<int>(usable.size()));
    const std::vector<int> referenceFrames(usable.begin(), usable.begin() + referenceCount);
    Planes reference(width, height, channels);
    std::mutex referenceLock;
    int referenceRead = 0;
    done = 0;
    overFrames(
        referenceFrames, threads, [&](std::size_t) { return std::make_unique<Planes>(); },
        [&](int index, Planes& shifted) {
            if (std::optional<Image16> frame = readFrame(index)) {
                const Planes planes = stacking::planesOf(*frame);
                shifted = Planes(width, height, channels);
                stacking::sampleShifted(planes, facts[index].dx, facts[index].dy, 0, 0, width,
                                        height, shifted.samples.data());
                const std::lock_guard lock(referenceLock);
                ++referenceRead;
                contributed[static_cast<std::size_t>(index)] = 1;
                for (std::size_t i = 0; i < shifted.samples.size(); ++i) {
                    reference.samples[i] += shifted.samples[i];
                }
            }
            const std::lock_guard lock(reportLock);
            report(2, ++done, referenceCount);
        });
    if (referenceRead == 0) {
        throw StackError(StackFault::NoUsableFrame, "its best frames can no longer be read");
    }
    for (float& value : reference.samples) {
        value /= static_cast<float>(referenceRead);
    }
    Planes referenceLuminance(width, height, 1);
    for (std::size_t i = 0; i < referenceLuminance.samples.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += reference.samples[i * channels + c];
        }
        referenceLuminance.samples[i] = sum / static_cast<float>(channels);
    }

    // The points, and each one's best frames by the detail of the cells under its patch.
    result.points = placePoints(referenceLuminance, size);
    const int half = size / 2;
    const int keep = std::clamp(static_cast<int>(std::lround(settings.keepPercent / 100 *
                                                             static_cast<double>(usable.size()))),
                                1, static_cast<int>(usable.size()));
    std::vector<std::vector<int>> pointsOfFrame(static_cast<std::size_t>(count));
    {
        std::vector<std::pair<double, int>> ranked;
        for (std::size_t p = 0; p < result.points.size(); ++p) {
            const AlignmentPoint& point = result.points[p];
            ranked.clear();
            for (const int index : usable) {
                const double left = point.x - half + facts[index].dx;
                const double top = point.y - half + facts[index].dy;
                const int c0 = std::max(0, static_cast<int>(std::ceil(left / cell - 0.5)));
                const int c1 =
                    std::min(columns - 1, static_cast<int>(std::floor((left + size) / cell - 0.5)));
                const int r0 = std::max(0, static_cast<int>(std::ceil(top / cell - 0.5)));
                const int r1 =
                    std::min(rows - 1, static_cast<int>(std::floor((top + size) / cell - 0.5)));
                double detail = 0;
                const float* frameCells = cells.data() + cellCount * index;
                for (int r = r0; r <= r1; ++r) {
                    for (int c = c0; c <= c1; ++c) {
                        detail += frameCells[std::size_t(r) * columns + c];
                    }
                }
                const double brightness = facts[index].brightness;
                ranked.emplace_back(detail / std::max(brightness * brightness, 1e-12), index);
            }
            std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end(),
                              std::greater<>());
            for (int k = 0; k < keep; ++k) {
                pointsOfFrame[static_cast<std::size_t>(ranked[k].second)].push_back(
                    static_cast<int>(p));
            }
        }
    }
    cells.clear();
    cells.shrink_to_fit();

    // Third pass, every frame: each point's shift in it. A point's shifts are then taken from
    // their mean over the video, so that the stack takes the mean place of the points, where the
    // air's warp, which comes and goes, leaves them, rather than that of the few frames the
    // reference was made of.
    const PatchCorrelator correlator(size);
    std::vector<std::vector<std::complex<float>>> referenceSpectra;
    {
        std::vector<float> patch(static_cast<std::size_t>(size) * size);
        for (const AlignmentPoint& point : result.points) {
            stacking::sampleShifted(referenceLuminance, 0, 0, point.x - half, point.y - half, size,
                                    size, patch.data());
            referenceSpectra.push_back(correlator.spectrumOf(patch.data()));
        }
    }
    const std::size_t pointCount = result.points.size();
    // Kept in 64ths of a pixel, in 4 bytes a point and frame, so that long videos fit.
    std::vector<std::int16_t> shiftsX(pointCount * static_cast<std::size_t>(count), kFailedShift);
    std::vector<std::int16_t> shiftsY(pointCount * static_cast<std::size_t>(count), kFailedShift);
    struct Measurer {
        std::unique_ptr<PatchCorrelator::Workspace> workspace;
        std::vector<float> patch;
    };
    done = 0;
    overFrames(
        usable, threads,
        [&](std::size_t) {
            auto measurer = std::make_unique<Measurer>();
            measurer->workspace = std::make_unique<PatchCorrelator::Workspace>(correlator);
            measurer->patch.resize(static_cast<std::size_t>(size) * size);
            return measurer;
        },
        [&](int index, Measurer& measurer) {
            if (std::optional<Image16> frame = readFrame(index)) {
                const Planes gray = stacking::luminanceOf(*frame);
                frame.reset();
                const int offsetX = static_cast<int>(std::lround(facts[index].dx));
                const int offsetY = static_cast<int>(std::lround(facts[index].dy));
                for (std::size_t p = 0; p < pointCount; ++p) {
                    const AlignmentPoint& point = result.points[p];
                    stacking::sampleShifted(gray, 0, 0, point.x - half + offsetX,
                                            point.y - half + offsetY, size, size,
                                            measurer.patch.data());
                    const stacking::PatchShift shift = correlator.shiftOf(
                        referenceSpectra[p], measurer.patch.data(), *measurer.workspace);
                    if (shift.clarity >= kLeastClarity) {
                        shiftsX[std::size_t(index) * pointCount + p] = toShift(offsetX + shift.dx);
                        shiftsY[std::size_t(index) * pointCount + p] = toShift(offsetY + shift.dy);
                    }
                }
            }
            const std::lock_guard lock(reportLock);
            report(3, ++done, static_cast<int>(usable.size()));
        });
    std::vector<double> meanX(pointCount, 0.0);
    std::vector<double> meanY(pointCount, 0.0);
    {
        std::vector<int> measured(pointCount, 0);
        for (const int index : usable) {
            for (std::size_t p = 0; p < pointCount; ++p) {
                const std::int16_t dx = shiftsX[std::size_t(index) * pointCount + p];
                if (dx != kFailedShift) {
                    meanX[p] += fromShift(dx);
                    meanY[p] += fromShift(shiftsY[std::size_t(index) * pointCount + p]);
                    ++measured[p];
                }
            }
        }
        for (std::size_t p = 0; p < pointCount; ++p) {
            meanX[p] /= std::max(measured[p], 1);
            meanY[p] /= std::max(measured[p], 1);
        }
    }

    // Fourth pass, each frame some point keeps: the points' shifts make a smooth field of
    // displacement over the frame, each spread under its point's tent, and the frame warped by
    // that field is added where the points that keep it lie, under their tents. A point whose
    // shift failed neither moves the field nor adds the frame. The points lie on a lattice half
    // a patch apart, so each pixel is under the tents of the four nodes about it, and the field
    // is the mean of their shifts weighted by the tents.
    const int nodesX = (width - size) / half + 1;
    const int nodesY = (height - size) / half + 1;
    const auto nodeOf = [&](const AlignmentPoint& point) {
        return static_cast<std::size_t>((point.y - half) / half) * nodesX + (point.x - half) / half;
    };
    std::vector<int> keptFrames;
    for (int i = 0; i < count; ++i) {
        if (!pointsOfFrame[i].empty()) {
            keptFrames.push_back(i);
        }
    }
    struct Canvas {
        Planes sum;
        std::vector<float> weight;
        NodeField field;
    };
    std::vector<std::unique_ptr<Canvas>> canvases;
    std::mutex canvasLock;
    const std::size_t nodes = static_cast<std::size_t>(nodesX) * nodesY;
    done = 0;
    overFrames(
        keptFrames, threads,
        [&](std::size_t) {
            auto canvas = std::make_unique<Canvas>();
            canvas->sum = Planes(width, height, channels);
            canvas->weight.assign(static_cast<std::size_t>(width) * height, 0.0f);
            const std::lock_guard lock(canvasLock);
            canvases.push_back(std::move(canvas));
            return canvases.back().get();
        },
        [&](int index, Canvas& canvas) {
            NodeField& field = canvas.field;
            field.columns = nodesX;
            field.rows = nodesY;
            field.x.assign(nodes, 0.0f);
            field.y.assign(nodes, 0.0f);
            field.measured.assign(nodes, 0.0f);
            field.keeps.assign(nodes, 0.0f);
            for (std::size_t p = 0; p < pointCount; ++p) {
                const std::int16_t shiftX = shiftsX[std::size_t(index) * pointCount + p];
                if (shiftX != kFailedShift) {
                    const std::size_t node = nodeOf(result.points[p]);
                    field.x[node] = static_cast<float>(fromShift(shiftX) - meanX[p]);
                    field.y[node] = static_cast<float>(
                        fromShift(shiftsY[std::size_t(index) * pointCount + p]) - meanY[p]);
                    field.measured[node] = 1;
                }
            }
            bool any = false;
            for (const int p : pointsOfFrame[index]) {
                const std::size_t node = nodeOf(result.points[static_cast<std::size_t>(p)]);
                field.keeps[node] = field.measured[node];
                any = any || field.keeps[node] > 0;
            }
            std::optional<Image16> frame = any ? readFrame(index) : std::nullopt;
            if (frame) {
                const Planes planes = stacking::planesOf(*frame);
                frame.reset();
                contributed[static_cast<std::size_t>(index)] = 1;
                addWarped(planes, canvas.field, half, canvas.sum, canvas.weight);
            }
            const std::lock_guard lock(reportLock);
            report(4, ++done, static_cast<int>(keptFrames.size()));
        });
    for (int index = 0; index < count; ++index) {
        for (const int p : pointsOfFrame[index]) {
            ++result.shiftsMeasured;
            if (shiftsX[std::size_t(index) * pointCount + p] == kFailedShift) {
                ++result.shiftsFailed;
            }
        }
    }

    // The points' stacks where they lie, blended into the reference where no point does.
    Planes stacked(width, height, channels);
    std::vector<float> weight(static_cast<std::size_t>(width) * height, 0.0f);
    for (const auto& canvas : canvases) {
        for (std::size_t i = 0; i < stacked.samples.size(); ++i) {
            stacked.samples[i] += canvas->sum.samples[i];
        }
        for (std::size_t i = 0; i < weight.size(); ++i) {
            weight[i] += canvas->weight[i];
        }
    }
    // As much weight as a hundredth of a point's frames: enough to fill the sky and fade the
    // edges of the points' field into it, too little to show where the points lie.
    const float background = 0.01f * static_cast<float>(keep);
    for (std::size_t i = 0; i < weight.size(); ++i) {
        for (int c = 0; c < channels; ++c) {
            float& value = stacked.samples[i * channels + c];
            value = (value + background * reference.samples[i * channels + c]) /
                    (weight[i] + background);
        }
    }
    result.image = stacking::image16Of(stacked);

    std::vector<StackTime> times;
    for (int i = 0; i < count; ++i) {
        if (contributed[static_cast<std::size_t>(i)]) {
            ++result.framesUsed;
            if (video.time) {
                if (const std::optional<StackTime> time = video.time(i)) {
                    times.push_back(*time);
                }
            }
        }
    }
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        result.middle = times[times.size() / 2];
    }
    return result;
}

}  // namespace pyrelume
