#pragma once

#include <cstdint>
#include <vector>

#include "image/image16.h"

namespace pyrelume::stacking {

// A picture in float samples, 0 to 1 of full scale, channels interleaved.
struct Planes {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<float> samples;

    Planes() = default;
    Planes(int w, int h, int c)
        : width(w), height(h), channels(c), samples(std::size_t(w) * h * c) {}
    float* row(int y) { return samples.data() + std::size_t(y) * width * channels; }
    const float* row(int y) const { return samples.data() + std::size_t(y) * width * channels; }
};

// The mean of a frame's channels.
Planes luminanceOf(const Image16& frame);
Planes planesOf(const Image16& frame);
Image16 image16Of(const Planes& planes);

// Samples `source` at (x + dx, y + dy) for the w x h pixels from (x0, y0), with Catmull-Rom
// cubic weights, the source's edge repeated beyond it: out(x, y) = source(x0 + x + dx, ...).
// `out` holds w x h x channels samples.
void sampleShifted(const Planes& source, double dx, double dy, int x0, int y0, int w, int h,
                   float* out);

// The samples of every channel at (x, y), with the same weights and edges, into `out`.
void samplePixel(const Planes& source, double x, double y, float* out);

// The sum of the squared Laplacian of the picture binned 2 x 2, in cells of `cell` x `cell`
// pixels of the picture (cell even): the fine detail the seeing left in each cell, noise
// included (which is alike from frame to frame).
std::vector<float> detailOfCells(const Planes& luminance, int cell, int& columns, int& rows);

}  // namespace pyrelume::stacking
