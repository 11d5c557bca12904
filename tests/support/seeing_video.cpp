/*
 * Makes a synthetic solar video whose sharp original is known, and measures how far a picture made
 * from it lies from that original. The writer builds the truth first, then distorts, blurs and
 * adds noise to it frame by frame, drawing from one seeded generator, so the order of the draws is
 * part of the result. The truth and its mask of judged pixels come back to the caller, who passes
 * them to the error functions. These align a picture with the truth, fit its brightness and take
 * the remaining RMS. The baseline reads the written file back and scores single frames and plain
 * averages by the same measure.
 */
#include "seeing_video.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "align/phase_correlation.h"
#include "ser_writer.h"
#include "stack/planes.h"
#include "video/ser_reader.h"

namespace pyrelume::fixtures {

namespace {

using stacking::Planes;

// Blurs all rows and then all columns with one 1-D kernel, which equals a 2-D Gaussian at far less
// cost. Sigma must be above 0, as the weights divide by its square.
void blurInPlace(std::vector<float>& values, int width, int height, double sigma) {
    // Three sigmas to each side: sigma 1.2 gives a radius of 4 and 9 weights.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
        total += kernel[i + radius];
    }
    // The cut tails would otherwise darken the picture; with weights summing to 1 a flat area
    // keeps its level.
    for (float& k : kernel) {
        k /= total;
    }
    // Along a line of `count` samples `stride` apart, the edge sample repeated beyond it.
    std::vector<float> line;
    // The samples are copied out first because the results overwrite them in place, and later sums
    // still need the unblurred neighbours.
    const auto blurLine = [&](float* start, int count, std::size_t stride) {
        line.assign(static_cast<std::size_t>(count + 2 * radius), 0.0f);
        for (int i = 0; i < count + 2 * radius; ++i) {
            line[i] = start[std::clamp(i - radius, 0, count - 1) * stride];
        }
        for (int i = 0; i < count; ++i) {
            float sum = 0;
            for (int k = 0; k <= 2 * radius; ++k) {
                sum += kernel[k] * line[i + k];
            }
            start[i * stride] = sum;
        }
    };
    for (int y = 0; y < height; ++y) {
        blurLine(values.data() + std::size_t(y) * width, width, 1);
    }
    for (int x = 0; x < width; ++x) {
        blurLine(values.data() + x, height, static_cast<std::size_t>(width));
    }
}

// Noise smoothed over `scale` pixels, scaled to unit RMS. Broad fields are drawn on a coarser
// grid and brought up to size by cubic interpolation, which their smoothness allows.
std::vector<float> smoothNoise(int size, double scale, std::mt19937& random) {
    // A scale below 6 keeps the full grid. A scale of 15 gives a step of 5, so 256 pixels need 256
    // / 5 + 4 = 55 coarse cells.
    const int step = std::max(1, static_cast<int>(scale / 3));
    // The four extra cells leave room around the sampled part: with size 256 and step 5 the
    // coordinates run from 2 to 2 + 255 / 5 = 53, within cells 0 to 54.
    const int coarse = size / step + 4;
    std::normal_distribution<float> normal;
    stacking::Planes field(coarse, coarse, 1);
    for (float& value : field.samples) {
        value = normal(random);
    }
    // The sigma is counted in coarse cells here: scale 15 at step 5 is 3 cells.
    blurInPlace(field.samples, coarse, coarse, scale / step);
    std::vector<float> values(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            values[std::size_t(y) * size + x] =
                step == 1 ? field.samples[std::size_t(y) * coarse + x] : 0.0f;
            if (step > 1) {
                stacking::samplePixel(field, 2 + double(x) / step, 2 + double(y) / step,
                                      &values[std::size_t(y) * size + x]);
            }
        }
    }
    // The RMS is taken about zero and the mean is not removed. Dividing by it lets callers
    // multiply the field by the amplitude they want.
    double sum = 0;
    for (const float value : values) {
        sum += value * value;
    }
    const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(values.size())));
    for (float& value : values) {
        value /= rms;
    }
    return values;
}

// Draws the three noise fields in the same order for both kinds of picture, then fills in the
// truth and its mask pixel by pixel. The generator is left advanced for the frames that follow.
SeeingVideo makeTruth(const SeeingVideoPlan& plan, std::mt19937& random) {
    const int n = plan.size;
    SeeingVideo video;
    video.size = n;
    video.truth.resize(static_cast<std::size_t>(n) * n);
    video.judged.resize(video.truth.size());
    // Granules and a coarser network, as H-alpha shows the disk.
    const std::vector<float> fine = smoothNoise(n, 1.2, random);
    const std::vector<float> coarse = smoothNoise(n, 5, random);
    const std::vector<float> arches = smoothNoise(n, 3, random);
    const double centre = (n - 1) / 2.0;
    // At size 256 the radius is 92.16 around a centre of 127.5, which leaves about 35 pixels of
    // sky on each side.
    const double radius = 0.36 * n;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::size_t i = std::size_t(y) * n + x;
            const float texture = 0.10f * fine[i] + 0.08f * coarse[i];
            // The close-up has texture up to its edges, where a moved picture lacks real samples,
            // so a border of 16 pixels is not judged: at size 256, columns and rows 16 to 239
            // count.
            if (!plan.fullDisk) {
                video.truth[i] = 0.55f * (1 + texture);
                video.judged[i] = x >= 16 && y >= 16 && x < n - 16 && y < n - 16;
                continue;
            }
            const double r = std::hypot(x - centre, y - centre);
            // A ramp one pixel wide: 1 from half a pixel inside the limb, 0.5 on it, 0 from half a
            // pixel outside.
            const double inside = std::clamp(radius - r + 0.5, 0.0, 1.0);
            // Limb darkening: mu falls from 1 at the centre to 0 at the limb, taking the
            // untextured disk from 0.75 to 0.75 * 0.55 = 0.41. Beyond the limb the inner maximum
            // keeps the root real.
            const double mu = std::sqrt(std::max(0.0, 1 - (r / radius) * (r / radius)));
            const double disk = 0.75 * (0.55 + 0.45 * mu) * (1 + texture);
            // Prominences: bright loops of the coarse noise, fading with height above the limb.
            const double height = r - radius;
            const double prominence =
                height > 0 ? 0.12 * std::max(0.0f, arches[i] - 0.6f) * std::exp(-height / 10) : 0;
            video.truth[i] = static_cast<float>(0.02 + inside * disk + (1 - inside) * prominence);
            // Judging stops three pixels inside the limb, so the steep edge and the prominences do
            // not enter the error.
            video.judged[i] = r < radius - 3;
        }
    }
    return video;
}

// The error of a picture against the truth when moved by (dx, dy) and fitted in gain and offset.
double fittedError(const Planes& picture, const SeeingVideo& video, double dx, double dy) {
    const int n = video.size;
    std::vector<float> moved(static_cast<std::size_t>(n) * n);
    stacking::sampleShifted(picture, dx, dy, 0, 0, n, n, moved.data());
    // One pass gathers the sums for a straight-line fit of truth against picture, so gain and
    // offset never have to be worked out themselves.
    double sp = 0, st = 0, spp = 0, spt = 0, stt = 0, count = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (video.judged[i]) {
            const double p = moved[i];
            const double t = video.truth[i];
            sp += p;
            st += t;
            spp += p * p;
            spt += p * t;
            stt += t * t;
            ++count;
        }
    }
    // These three are sums about the mean, not yet divided by the count. At least one pixel must
    // be judged.
    const double varP = spp - sp * sp / count;
    const double cov = spt - sp * st / count;
    const double varT = stt - st * st / count;
    // What the best line leaves unexplained. If the picture is exactly twice the truth, with varT
    // 1, cov 2 and varP 4, then 1 - 4 / 4 = 0. A flat picture explains nothing and keeps all of
    // varT.
    const double residual = varT - (varP > 0 ? cov * cov / varP : 0);
    // Rounding can push a near-perfect fit slightly below zero, which the root must not see.
    return std::sqrt(std::max(0.0, residual) / count);
}

Image16 truthImage(const SeeingVideo& video) {
    Image16 image(video.size, video.size, 1);
    std::transform(video.truth.begin(), video.truth.end(), image.samples().begin(), [](float v) {
        return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535);
    });
    return image;
}

}  // namespace

// Within a frame the draws run: wander, two warp fields, seeing, its spread, then one noise value
// a pixel. Adding or moving a draw changes everything after it for the same seed.
SeeingVideo writeSeeingVideo(const std::filesystem::path& path, const SeeingVideoPlan& plan) {
    std::mt19937 random(plan.seed);
    SeeingVideo video = makeTruth(plan, random);
    const int n = plan.size;
    const Planes truth = [&] {
        Planes planes(n, n, 1);
        planes.samples = video.truth;
        return planes;
    }();
    static const std::vector<double> kLevels = {0.3, 0.7, 1.2, 1.8, 2.6, 3.6};
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0, 1);
    double tipX = 0;
    double tipY = 0;
    SerWriter writer(path, {.width = n, .height = n, .declaredDepth = 12});
    std::vector<std::int64_t> ticks;
    const std::int64_t start = serTicksOf(VideoTime(std::chrono::milliseconds(plan.startMs)));
    std::vector<float> warped(static_cast<std::size_t>(n) * n);
    for (int f = 0; f < plan.frames; ++f) {
        // Each position keeps 0.8 of the last, so the wander stays bounded: its long-run RMS on
        // each axis is the step divided by sqrt(1 - 0.64) = 0.6, or 1.67 pixels for a step of 1.
        tipX = 0.8 * tipX + plan.wander * normal(random);
        tipY = 0.8 * tipY + plan.wander * normal(random);
        // The warp: each component of the displacement an independent smooth field.
        const std::vector<float> warpX = smoothNoise(n, plan.warpPatch / 4, random);
        const std::vector<float> warpY = smoothNoise(n, plan.warpPatch / 4, random);
        // Two independent components of 1.3 / 1.414 = 0.92 RMS give a displacement 1.3 long.
        const double component = plan.warpRms / std::sqrt(2.0);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const std::size_t i = std::size_t(y) * n + x;
                // Works backwards from the output pixel to the place in the truth it shows, so
                // every output pixel gets exactly one value.
                const double sx = x - tipX - component * warpX[i];
                const double sy = y - tipY - component * warpY[i];
                stacking::samplePixel(truth, sx, sy, &warped[i]);
            }
        }
        // The seeing: this frame's sigma, spread over the field by a smooth field of its own.
        const double seeing =
            plan.sharpest + (plan.blurriest - plan.sharpest) * std::pow(uniform(random), 1.5);
        // The power of 1.5 above favours sharp frames: a draw of 0.5 gives 0.6 + 1.8 * 0.354 =
        // 1.24 with the default plan, not the midpoint 1.5.
        const std::vector<float> spread = smoothNoise(n, 30, random);
        // Each level blurred from the one before, by what its sigma adds.
        std::vector<std::vector<float>> levels;
        double previous = 0;
        for (const double sigma : kLevels) {
            levels.push_back(levels.empty() ? warped : levels.back());
            // Gaussian variances add, so going from 0.3 to 0.7 takes a blur of sqrt(0.49 - 0.09) =
            // 0.63. This needs the levels in rising order.
            blurInPlace(levels.back(), n, n, std::sqrt(sigma * sigma - previous * previous));
            previous = sigma;
        }
        std::vector<std::uint16_t> samples(warped.size());
        for (std::size_t i = 0; i < warped.size(); ++i) {
            // With the default plan this runs from 0.6 * 0.5 = 0.3 to 2.4 * 1.5 = 3.6, just the
            // range of the levels. A wider plan is cut to that range.
            const double sigma =
                std::clamp(seeing * (1 + plan.acrossField * std::clamp(spread[i] / 1.5, -1.0, 1.0)),
                           kLevels.front(), kLevels.back());
            // Finds the pair of levels around sigma and stops early enough that level + 1 exists.
            // Sigma 1.5 lands on 1.2 with t = 0.3 / 0.6 = 0.5, an even mix with 1.8.
            std::size_t level = 0;
            while (level + 2 < kLevels.size() && kLevels[level + 1] < sigma) {
                ++level;
            }
            const double t = (sigma - kLevels[level]) / (kLevels[level + 1] - kLevels[level]);
            const double signal = (1 - t) * levels[level][i] + t * levels[level + 1][i];
            // Photon noise has a variance equal to the electron count, and read noise adds its
            // square: at 4000 electrons and read noise 3, the sigma is sqrt(4009) = 63.
            const double electrons = std::max(0.0, signal) * plan.electrons;
            const double noisy =
                electrons + std::sqrt(electrons + plan.readNoise * plan.readNoise) * normal(random);
            samples[i] = static_cast<std::uint16_t>(
                std::clamp(std::lround(noisy / plan.electrons * 4095), 0L, 4095L));
        }
        writer.append(samples);
        // Ticks are 100 ns long, so a million of them make the 100 ms between frames.
        ticks.push_back(start + std::int64_t(f) * 1000000);
    }
    writer.finish(ticks);
    return video;
}

double errorAgainstTruth(const Image16& picture, const SeeingVideo& video) {
    const Planes planes = stacking::luminanceOf(picture);
    // The correlation supplies only the starting shift; the grid search below judges by the fitted
    // error itself.
    const PhaseCorrelator correlator(truthImage(video));
    const ImageShift shift = correlator.shiftOf(stacking::image16Of(planes));
    double best = fittedError(planes, video, shift.dx, shift.dy);
    double bestX = shift.dx;
    double bestY = shift.dy;
    // Refined on finer and finer grids about the best so far.
    for (const double step : {0.25, 0.1, 0.04}) {
        // The centre is held fixed for the whole pass because the best position moves while the
        // nine points are tried. The passes together reach at most 0.25 + 0.1 + 0.04 = 0.39 pixels
        // from the start on each axis.
        const double cx = bestX;
        const double cy = bestY;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const double error = fittedError(planes, video, cx + i * step, cy + j * step);
                if (error < best) {
                    best = error;
                    bestX = cx + i * step;
                    bestY = cy + j * step;
                }
            }
        }
    }
    return best;
}

// Ranks all frames in a first pass and reads only the chosen ones again, so the whole video is
// never in memory. It needs at least one frame.
BaselineErrors baselineErrors(const std::filesystem::path& path, const SeeingVideo& truth) {
    const SerReader reader(path);
    const int count = reader.frameCount();
    std::vector<double> sharpness(static_cast<std::size_t>(count));
    for (int f = 0; f < count; ++f) {
        const Planes frame = stacking::luminanceOf(reader.readFrame(f));
        double sum = 0, sumSquares = 0, n = 0;
        // The outermost pixels are skipped, as they lack one of the four neighbours.
        for (int y = 1; y + 1 < frame.height; ++y) {
            for (int x = 1; x + 1 < frame.width; ++x) {
                const double laplacian = frame.row(y - 1)[x] + frame.row(y + 1)[x] +
                                         frame.row(y)[x - 1] + frame.row(y)[x + 1] -
                                         4 * frame.row(y)[x];
                sum += laplacian;
                sumSquares += laplacian * laplacian;
                ++n;
            }
        }
        // Variance as the mean of the squares less the square of the mean.
        sharpness[f] = sumSquares / n - (sum / n) * (sum / n);
    }
    std::vector<int> ranked(static_cast<std::size_t>(count));
    std::iota(ranked.begin(), ranked.end(), 0);
    std::sort(ranked.begin(), ranked.end(),
              [&](int a, int b) { return sharpness[a] > sharpness[b]; });
    BaselineErrors errors;
    // A start value above any real error, so the first frame measured replaces it.
    errors.bestFrame = 1e9;
    for (int k = 0; k < std::min(count, 3); ++k) {
        errors.bestFrame =
            std::min(errors.bestFrame, errorAgainstTruth(reader.readFrame(ranked[k]), truth));
    }
    const Image16 best = reader.readFrame(ranked.front());
    // The sharpest frame is the reference that the others are shifted onto, itself included when k
    // is 0.
    const PhaseCorrelator correlator(best);
    // Each frame read once, into the averages of every share it belongs to.
    constexpr int kPercents[] = {10, 25, 50};
    std::vector<Planes> sums(3, Planes(best.width(), best.height(), best.channels()));
    std::vector<float> shifted(sums.front().samples.size());
    // The loop covers the largest share, and the ranking makes each smaller share a prefix of it.
    // With 80 frames, the first 8, 20 and 40 are averaged.
    for (int k = 0; k < std::max(1, count / 2); ++k) {
        const Image16 frame = reader.readFrame(ranked[k]);
        const ImageShift shift = correlator.shiftOf(frame);
        stacking::sampleShifted(stacking::planesOf(frame), shift.dx, shift.dy, 0, 0, frame.width(),
                                frame.height(), shifted.data());
        for (int s = 0; s < 3; ++s) {
            const int used = std::max(1, count * kPercents[s] / 100);
            if (k < used) {
                for (std::size_t i = 0; i < shifted.size(); ++i) {
                    // Dividing as it adds makes each sum a finished mean after its last frame.
                    sums[s].samples[i] += shifted[i] / static_cast<float>(used);
                }
            }
        }
    }
    errors.wholeFrame = 1e9;
    for (int s = 0; s < 3; ++s) {
        const double error = errorAgainstTruth(stacking::image16Of(sums[s]), truth);
        // On a tie the smaller share is kept.
        if (error < errors.wholeFrame) {
            errors.wholeFrame = error;
            errors.wholeFramePercent = kPercents[s];
        }
    }
    return errors;
}

}  // namespace pyrelume::fixtures
