#pragma once

#include <cstdint>

namespace pyrelume {

// A pixel position: x to the right, y downward from the top-left pixel.
struct Point {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const Point&) const = default;
};

}  // namespace pyrelume
