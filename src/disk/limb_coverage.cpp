/*
 * Sorts the rays cast from a limb's centre into kept, without an edge, rejected and outside the
 * frame, then sums them up as a share, a widest gap and an angle. One list with an entry per ray
 * feeds all three figures, so they agree on which directions count.
 */
#include "limb_coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyrelume {

namespace {

// The sky must show a little beyond the limb for a ray to find it.
constexpr double kFrameMargin = 2;

enum class Direction { Kept, NoEdge, OffTheFit, OutsideFrame };

// Both bounds are inclusive: in a frame 100 pixels wide, x may run from 2 to 97.
bool limbInFrame(const CircleFit& limb, double angle, int width, int height) {
    const double x = limb.centerX + limb.radius * std::cos(angle);
    const double y = limb.centerY + limb.radius * std::sin(angle);
    return x >= kFrameMargin && x <= width - 1 - kFrameMargin && y >= kFrameMargin &&
           y <= height - 1 - kFrameMargin;
}

std::vector<Direction> directionsOf(const std::vector<std::optional<EdgePoint>>& edges,
                                    const std::vector<bool>& kept, const CircleFit& limb, int width,
                                    int height) {
    std::vector<Direction> directions(edges.size());
    std::size_t found = 0;
    for (std::size_t ray = 0; ray < edges.size(); ++ray) {
        const double angle =
            2 * std::numbers::pi * static_cast<double>(ray) / static_cast<double>(edges.size());
        // `kept` has an entry per edge found, not per ray, so `found` must advance at each edge,
        // even one outside the frame, or later rays read the wrong flag. With edges at rays 0 and
        // 2 only, ray 2 reads kept[1].
        const bool keptHere = edges[ray] && kept[found];
        if (edges[ray]) {
            ++found;
        }
        if (!limbInFrame(limb, angle, width, height)) {
            directions[ray] = Direction::OutsideFrame;
        } else if (keptHere) {
            directions[ray] = Direction::Kept;
        } else {
            directions[ray] = edges[ray] ? Direction::OffTheFit : Direction::NoEdge;
        }
    }
    return directions;
}

bool isGap(Direction d) {
    return d == Direction::NoEdge || d == Direction::OffTheFit;
}

// The longest run of gap directions, going round once from a direction that is none.
LimbGap widestGapOf(const std::vector<Direction>& directions) {
    const std::size_t n = directions.size();
    const double perRay = 360.0 / static_cast<double>(n);
    // Starting on a direction that is no gap keeps a run across ray 0 whole: of 8 rays with gaps
    // at 7 and 0, the walk starts at 1 and finds one run from 315 degrees, 90 wide.
    const auto start = std::find_if_not(directions.begin(), directions.end(), isGap);
    if (start == directions.end()) {
        return {0, n > 0 ? 360.0 : 0.0, LimbGapCause::NoEdge};
    }
    const std::size_t first = static_cast<std::size_t>(start - directions.begin());
    LimbGap widest;
    std::size_t runStart = 0, runLength = 0, offTheFit = 0;
    // Going up to n returns to the starting direction, which closes a run still open.
    for (std::size_t i = 1; i <= n; ++i) {
        const Direction d = directions[(first + i) % n];
        if (isGap(d)) {
            runStart = runLength == 0 ? (first + i) % n : runStart;
            ++runLength;
            offTheFit += d == Direction::OffTheFit;
            continue;
        }
        // The strict comparison keeps the first of equally wide runs; a run split evenly between
        // the causes counts as NoEdge.
        if (static_cast<double>(runLength) * perRay > widest.degrees) {
            widest = {static_cast<double>(runStart) * perRay,
                      static_cast<double>(runLength) * perRay,
                      2 * offTheFit > runLength ? LimbGapCause::OffTheFit : LimbGapCause::NoEdge};
        }
        runLength = offTheFit = 0;
    }
    return widest;
}

}  // namespace

LimbCoverage limbCoverage(const std::vector<std::optional<EdgePoint>>& edges,
                          const std::vector<bool>& kept, const CircleFit& limb, int width,
                          int height) {
    const std::vector<Direction> directions = directionsOf(edges, kept, limb, width, height);
    const auto inFrame = std::count_if(directions.begin(), directions.end(),
                                       [](Direction d) { return d != Direction::OutsideFrame; });
    const auto keptCount = std::count(directions.begin(), directions.end(), Direction::Kept);
    const double perRay = directions.empty() ? 0 : 360.0 / static_cast<double>(directions.size());
    // With 8 rays, 2 outside the frame and 3 kept, the share is 0.5 and 90 degrees lie outside.
    return {inFrame > 0 ? static_cast<double>(keptCount) / static_cast<double>(inFrame) : 0.0,
            widestGapOf(directions),
            static_cast<double>(directions.size() - static_cast<std::size_t>(inFrame)) * perRay};
}

}  // namespace pyrelume
