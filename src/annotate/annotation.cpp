#include "annotate/annotation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "coverage_mask.h"
#include "image/drawing.h"
#include "typeface.h"

namespace pyrelume {
namespace {

// Readable on a 1024-pixel picture (23-pixel text, digits 17 pixels high) without crowding
// the prominences; below 10 pixels DejaVu's digits blur into one another.
constexpr double kTextShareOfShorterSide = 0.022;
constexpr int kSmallestTextPixels = 10;

enum class Place { TopLeft, TopRight, BottomLeft, BottomRight, Top, Bottom, Left, Right };
using Preference = std::array<Place, 8>;

// Each element first tries its own corner, so that the three spread over the picture.
constexpr Preference kTimePlaces{Place::TopLeft,     Place::BottomLeft, Place::TopRight,
                                 Place::BottomRight, Place::Top,        Place::Bottom,
                                 Place::Left,        Place::Right};
constexpr Preference kArrowPlaces{Place::TopRight,   Place::TopLeft, Place::BottomRight,
                                  Place::BottomLeft, Place::Right,   Place::Left,
                                  Place::Top,        Place::Bottom};
constexpr Preference kScaleBarPlaces{Place::BottomRight, Place::BottomLeft, Place::TopRight,
                                     Place::TopLeft,     Place::Bottom,     Place::Top,
                                     Place::Right,       Place::Left};

struct Element {
    const char* name;
    CoverageMask mask;
    const Preference& places;
    std::optional<PlacedBox>& placed;
};

struct Arrows {
    CoverageMask mask;
    PicturePoint origin, northTip, eastTip;
};

struct ScaleBar {
    CoverageMask mask;
    double km = 0;
    int pixels = 0;
};

PicturePoint along(PicturePoint from, PicturePoint direction, double distance) {
    return {from.x + direction.x * distance, from.y + direction.y * distance};
}

Arrows drawArrows(const Typeface& typeface, const Annotation& annotation, int textPixels) {
    const double length = 2.2 * textPixels;
    const double strokeWidth = std::max(1.5, 0.1 * textPixels);
    const double headLength = 0.55 * textPixels;
    const double headHalfWidth = 0.28 * textPixels;
    const double labelGap = 0.3 * textPixels;

    const double angle = annotation.northDegrees * std::numbers::pi / 180;
    const PicturePoint north{-std::sin(angle), -std::cos(angle)};
    // Seen from Earth with north up, east lies to the left; a flip puts it to the right.
    const PicturePoint east =
        annotation.mirrored ? PicturePoint{-north.y, north.x} : PicturePoint{north.y, -north.x};

    // Room for both arrows and their letters in any direction; trimmed below.
    const int side = 2 * static_cast<int>(std::ceil(length + labelGap + 2 * textPixels));
    CoverageMask canvas(side, side);
    const PicturePoint origin{side / 2.0, side / 2.0};
    auto drawArrow = [&](PicturePoint direction, const CoverageMask& letter) {
        const PicturePoint tip = along(origin, direction, length);
        const PicturePoint headBase = along(origin, direction, length - headLength);
        const PicturePoint across{-direction.y, direction.x};
        canvas.strokeSegment(origin, along(origin, direction, length - headLength / 2),
                             strokeWidth);
        canvas.fillTriangle(tip, along(headBase, across, headHalfWidth),
                            along(headBase, across, -headHalfWidth));
        // The letter's box just clears the tip whatever the direction: its centre lies
        // beyond the tip by the box's half extent along the arrow.
        const double halfExtent = std::abs(direction.x) * letter.width() / 2.0 +
                                  std::abs(direction.y) * letter.height() / 2.0;
        const PicturePoint centre = along(tip, direction, labelGap + halfExtent);
        canvas.stamp(letter, static_cast<int>(std::lround(centre.x - letter.width() / 2.0)),
                     static_cast<int>(std::lround(centre.y - letter.height() / 2.0)));
        return tip;
    };
    const PicturePoint northTip = drawArrow(north, typeface.render("N"));
    const PicturePoint eastTip = drawArrow(east, typeface.render("E"));

    CoverageMask::Trimmed trimmed = canvas.trimmed();
    auto inTrimmed = [&](PicturePoint p) {
        return PicturePoint{p.x - trimmed.left, p.y - trimmed.top};
    };
    return {std::move(trimmed.mask), inTrimmed(origin), inTrimmed(northTip), inTrimmed(eastTip)};
}

ScaleBar drawScaleBar(const Typeface& typeface, int pictureWidth, double kmPerPixel,
                      int textPixels) {
    const double km = scaleBarKilometres(pictureWidth, kmPerPixel);
    const int pixels = static_cast<int>(std::lround(km / kmPerPixel));
    const CoverageMask label = typeface.render(scaleBarLabel(km));
    const int thickness = std::max(2, static_cast<int>(std::lround(0.2 * textPixels)));
    const int gap = std::max(2, static_cast<int>(std::lround(0.3 * textPixels)));
    const int width = std::max(label.width(), pixels);
    CoverageMask bar(width, label.height() + gap + thickness);
    bar.stamp(label, (width - label.width()) / 2, 0);
    const int barLeft = (width - pixels) / 2;
    bar.fillRect(barLeft, label.height() + gap, barLeft + pixels, bar.height());
    return {std::move(bar), km, pixels};
}

// The width and height of the picture an annotation is laid out on.
struct PictureSize {
    int width = 0, height = 0;
};

PlacedBox boxAt(Place place, int width, int height, PictureSize picture, int margin) {
    const int left = margin, top = margin;
    const int right = picture.width - margin - width;
    const int bottom = picture.height - margin - height;
    const int middleX = (picture.width - width) / 2;
    const int middleY = (picture.height - height) / 2;
    const auto [x, y] = [&]() -> std::pair<int, int> {
        switch (place) {
            case Place::TopLeft:
                return {left, top};
            case Place::TopRight:
                return {right, top};
            case Place::BottomLeft:
                return {left, bottom};
            case Place::BottomRight:
                return {right, bottom};
            case Place::Top:
                return {middleX, top};
            case Place::Bottom:
                return {middleX, bottom};
            case Place::Left:
                return {left, middleY};
            case Place::Right:
                return {right, middleY};
        }
        return {left, top};
    }();
    return {x, y, x + width, y + height};
}

// Measured to the pixels' outer edges, so no part of any pixel of the box comes nearer.
bool nearDisk(const PlacedBox& box, const Annotation& annotation, double clearance) {
    const double nearestX = std::clamp(annotation.centreX, double(box.left), double(box.right));
    const double nearestY = std::clamp(annotation.centreY, double(box.top), double(box.bottom));
    return std::hypot(nearestX - annotation.centreX, nearestY - annotation.centreY) <=
           annotation.radius + clearance;
}

bool nearBox(const PlacedBox& a, const PlacedBox& b, int gap) {
    return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap &&
           b.top < a.bottom + gap;
}

void checkValues(PictureSize picture, const Annotation& annotation) {
    if (picture.width <= 0 || picture.height <= 0) {
        throw AnnotationError("there is no picture to annotate");
    }
    const bool finite = std::isfinite(annotation.centreX) && std::isfinite(annotation.centreY) &&
                        std::isfinite(annotation.radius) &&
                        std::isfinite(annotation.northDegrees) &&
                        std::isfinite(annotation.kmPerPixel);
    if (!finite) {
        throw AnnotationError("the disk's place, size, north or scale is not a finite number");
    }
    if (annotation.radius < 0) {
        throw AnnotationError("the disk's radius is negative");
    }
    if (annotation.kmPerPixel < 0) {
        throw AnnotationError("the scale of kilometres per pixel is negative");
    }
}

bool fitsInPicture(const Element& element, PictureSize picture, int margin) {
    return element.mask.width() + 2 * margin <= picture.width &&
           element.mask.height() + 2 * margin <= picture.height;
}

// Gives each element in turn the first of its places that keeps the margin from the disk
// and from the elements placed before it.
void placeBesideDisk(std::vector<Element>& elements, PictureSize picture,
                     const Annotation& annotation, int margin) {
    std::vector<PlacedBox> taken;
    for (Element& element : elements) {
        for (const Place place : element.places) {
            if (!fitsInPicture(element, picture, margin)) {
                break;
            }
            const PlacedBox box =
                boxAt(place, element.mask.width(), element.mask.height(), picture, margin);
            const bool crowded =
                nearDisk(box, annotation, margin) ||
                std::any_of(taken.begin(), taken.end(),
                            [&](const PlacedBox& other) { return nearBox(box, other, margin); });
            if (!crowded) {
                element.placed = box;
                taken.push_back(box);
                break;
            }
        }
    }
}

// The elements drawn and placed beside the disk, before any pixel of a picture is touched:
// every error is thrown here, so an annotation either goes in whole or not at all.
struct InkedLayout {
    AnnotationLayout layout;
    std::vector<std::pair<CoverageMask, PlacedBox>> marks;
};

InkedLayout layOut(PictureSize picture, const Annotation& annotation) {
    checkValues(picture, annotation);
    const int textPixels =
        std::max(kSmallestTextPixels,
                 static_cast<int>(std::lround(kTextShareOfShorterSide *
                                              std::min(picture.width, picture.height))));
    const int margin = (textPixels + 1) / 2;
    const Typeface typeface(annotation.fontFile, textPixels);

    InkedLayout laidOut;
    AnnotationLayout& layout = laidOut.layout;
    std::vector<Element> elements;
    if (CoverageMask time = typeface.render(annotation.timeText); time.width() > 0) {
        elements.push_back({"the time", std::move(time), kTimePlaces, layout.time});
    }
    Arrows arrows = drawArrows(typeface, annotation, textPixels);
    elements.push_back(
        {"the north and east arrows", std::move(arrows.mask), kArrowPlaces, layout.arrows});
    if (annotation.kmPerPixel > 0) {
        ScaleBar bar = drawScaleBar(typeface, picture.width, annotation.kmPerPixel, textPixels);
        layout.scaleBarKm = bar.km;
        layout.scaleBarPixels = bar.pixels;
        elements.push_back(
            {"the scale bar", std::move(bar.mask), kScaleBarPlaces, layout.scaleBar});
    }

    placeBesideDisk(elements, picture, annotation, margin);

    for (Element& element : elements) {
        if (element.placed) {
            laidOut.marks.emplace_back(std::move(element.mask), *element.placed);
        } else {
            layout.leftOut.push_back(element.name);
        }
    }
    if (layout.arrows) {
        auto inPicture = [&](PicturePoint p) {
            return PicturePoint{p.x + layout.arrows->left, p.y + layout.arrows->top};
        };
        layout.arrowsOrigin = inPicture(arrows.origin);
        layout.northTip = inPicture(arrows.northTip);
        layout.eastTip = inPicture(arrows.eastTip);
    }
    return laidOut;
}

// White on a dark sky, black on a light one (a negative, the InvBG palette): the one of the two
// that stands out more from the mean brightness, 0 to 1, of the pixels an element covers.
Color32 readableInk(double meanBrightness) {
    return meanBrightness > 0.5 ? 0xFF000000 : 0xFFFFFFFF;
}

double luma(double red, double green, double blue) {
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

Color32 inkOver(const Bitmap32& picture, const PlacedBox& box, const Annotation& annotation) {
    if (annotation.ink) {
        return *annotation.ink;
    }
    double sum = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const Color32 c = picture.pixel(x, y);
            sum += luma(redOf(c), greenOf(c), blueOf(c));
        }
    }
    const double pixels = double(box.right - box.left) * (box.bottom - box.top);
    return readableInk(sum / pixels / 255);
}

// The same on a full-depth picture, whose white is its brightest sample.
Color32 inkOver(const Image16& picture, const PlacedBox& box, const Annotation& annotation,
                std::uint16_t brightest) {
    if (annotation.ink) {
        return *annotation.ink;
    }
    const int channels = picture.channels();
    double sum = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            sum += channels == 1 ? picture.sample(x, y)
                                 : luma(picture.sample(x, y, 0), picture.sample(x, y, 1),
                                        picture.sample(x, y, 2));
        }
    }
    const double pixels = double(box.right - box.left) * (box.bottom - box.top);
    return readableInk(sum / pixels / std::max<std::uint16_t>(brightest, 1));
}

// The ink's levels in a full-depth picture, one a channel. Its white is the picture's own
// brightest sample, not 65535: 12-bit camera data fills a sixteenth of the range, and a
// viewer that stretches the range to the text would show such a disk nearly black. A gray
// picture takes the ink's gray.
std::array<std::uint16_t, 3> inkAt16Bits(const Image16& picture, Color32 ink,
                                         std::uint16_t brightest) {
    const std::uint32_t white = brightest > 0 ? brightest : 65535u;
    auto level = [&](std::uint32_t eightBit) {
        return static_cast<std::uint16_t>((eightBit * white + 127) / 255);
    };
    if (picture.channels() == 1) {
        const std::uint16_t gray = level((redOf(ink) + greenOf(ink) + blueOf(ink) + 1) / 3);
        return {gray, gray, gray};
    }
    return {level(redOf(ink)), level(greenOf(ink)), level(blueOf(ink))};
}

}  // namespace

std::filesystem::path defaultFontFile() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

double scaleBarKilometres(int pictureWidth, double kmPerPixel) {
    const double longest = pictureWidth * kmPerPixel / 4;
    if (!(longest >= 1)) {
        throw AnnotationError("a scale of " + std::to_string(kmPerPixel) +
                              " km a pixel is too fine for a bar of whole kilometres");
    }
    // Far beyond any picture of the Sun, and where the label's whole number would overflow.
    if (!(longest < 1e15)) {
        throw AnnotationError("a scale of " + std::to_string(kmPerPixel) +
                              " km a pixel is too coarse for a scale bar");
    }
    // 1, 2, 5, 10, 20, ...: each at most 2.5 times the one before, so the longest within a
    // quarter of the width is longer than a tenth of it.
    double chosen = 1;
    for (double power = 1;; power *= 10) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            if (multiple * power > longest) {
                return chosen;
            }
            chosen = multiple * power;
        }
    }
}

std::string scaleBarLabel(double kilometres) {
    const std::string digits = std::to_string(std::llround(kilometres));
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += digits[i];
    }
    return grouped + " km";
}

AnnotationLayout annotate(Bitmap32& picture, const Annotation& annotation) {
    InkedLayout laidOut = layOut({picture.width(), picture.height()}, annotation);
    Bitmap32 annotated = picture;
    for (const auto& [mask, box] : laidOut.marks) {
        blendOver(annotated, mask.inked(inkOver(picture, box, annotation)), box.left, box.top);
    }
    picture = std::move(annotated);
    return laidOut.layout;
}

AnnotationLayout annotate(Image16& picture, const Annotation& annotation) {
    const InkedLayout laidOut = layOut({picture.width(), picture.height()}, annotation);
    const std::span<const std::uint16_t> samples = picture.samples();
    const std::uint16_t brightest = *std::max_element(samples.begin(), samples.end());
    const int channels = picture.channels();
    for (const auto& [mask, box] : laidOut.marks) {
        const Color32 inkColour = inkOver(picture, box, annotation, brightest);
        const std::array<std::uint16_t, 3> ink = inkAt16Bits(picture, inkColour, brightest);
        for (int y = 0; y < mask.height(); ++y) {
            std::uint16_t* row = picture.row(box.top + y) + std::size_t(box.left) * channels;
            for (int x = 0; x < mask.width(); ++x) {
                // Coverage and the ink's own alpha, each 0-255, make a weight out of 255 * 255.
                const std::uint32_t weight = std::uint32_t(mask.at(x, y)) * alphaOf(inkColour);
                for (int c = 0; c < channels; ++c) {
                    std::uint16_t& sample = row[std::size_t(x) * channels + c];
                    sample = static_cast<std::uint16_t>(
                        (sample * (65025u - weight) + ink[std::size_t(c)] * weight + 32512u) /
                        65025u);
                }
            }
        }
    }
    return laidOut.layout;
}

}  // namespace pyrelume
