#include "disk/limb_in_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pyrelume {

namespace {

// A frame whose median grey level reaches this (an eighth of full scale) is lit all over: the
// sky beyond the limb lies near black on every exposure that shows the disk, while a close-up
// on the disk is exposed to put its mottling well above it.
constexpr int kLitMedian = 32;

int medianGrey(const Bitmap32& image) {
    std::array<long long, 256> histogram{};
    for (const Color32 pixel : image.pixels()) {
        ++histogram[blueOf(pixel)];
    }
    const long long half = static_cast<long long>(image.pixels().size()) / 2;
    long long seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[static_cast<std::size_t>(level)];
        if (seen > half) {
            return level;
        }
    }
    return 255;
}

}  // namespace

const char* limbSightText(LimbSight sight) {
    switch (sight) {
        case LimbSight::WholeDisk:
            return "whole disk";
        case LimbSight::Arc:
            return "arc of the limb";
        case LimbSight::None:
            break;
    }
    return "no limb in this frame";
}

std::optional<LimbInFrame> findLimbInFrame(const Bitmap32& image, std::string* whyNot) {
    if (image.empty()) {
        if (whyNot != nullptr) {
            *whyNot = "The image is empty.";
        }
        return std::nullopt;
    }
    LimbInFrame found;
    found.fit = findLimb(image, &found.whyNoWholeDisk);
    if (found.fit) {
        found.sight = LimbSight::WholeDisk;
        return found;
    }
    std::string whyNoArc;
    found.fit = findLimbArc(image, &whyNoArc);
    if (found.fit) {
        found.sight = LimbSight::Arc;
        return found;
    }
    const int median = medianGrey(image);
    if (median >= kLitMedian) {
        found.sight = LimbSight::None;
        return found;
    }
    if (whyNot != nullptr) {
        *whyNot = found.whyNoWholeDisk + " Nor an arc of the limb: " + whyNoArc +
                  " Nor is the frame lit all over as a close-up on the disk is (its median grey "
                  "level is " +
                  std::to_string(median) + ", at least " + std::to_string(kLitMedian) +
                  " is needed).";
    }
    return std::nullopt;
}

}  // namespace pyrelume
