#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pyrelume {

// Who took a picture, with what and where, in the person's own words: printable ASCII of at
// most kObservationTextLength characters, what one FITS card holds of words without quotes (a
// quote doubles there, and what no longer fits goes on in CONTINUE cards).
struct Observation {
    std::string instrument;
    std::string observer;
    std::string site;

    bool empty() const { return instrument.empty() && observer.empty() && site.empty(); }
};
inline constexpr std::size_t kObservationTextLength = 68;

// Why `text` cannot be one of an observation's words, or "" when it can.
std::string observationTextFault(std::string_view text);

// How the Sun was turned at the picture's moment, in degrees (solar/sun_orientation.h).
struct SolarAngles {
    double p;
    double b0;
    double l0;
    double carringtonRotation;
};

// The solar disk in the written picture: its centre in pixels from the centre of the top-left
// pixel, x to the right and y down, and its radius in pixels.
struct DiskPlacement {
    double centreX;
    double centreY;
    double radius;
};

// How the frame was turned into the written picture: mirrored first, then turned clockwise.
struct AppliedTurn {
    double clockwiseDegrees = 0;
    bool mirroredLeftRight = false;
    bool mirroredTopBottom = false;
};

// What a result tells of itself beyond its pixels. Writers given empty facts write the file
// exactly as they did before facts existed.
struct ResultFacts {
    std::optional<std::chrono::sys_time<std::chrono::milliseconds>> observedUtc = {};
    std::optional<SolarAngles> sun = {};
    std::optional<DiskPlacement> disk = {};
    std::optional<AppliedTurn> turn = {};
    Observation observation = {};

    bool empty() const { return !observedUtc && !sun && !disk && !turn && observation.empty(); }
};

// The name every file with facts gives as the program that wrote it.
inline constexpr const char* kWrittenBy = "Pyrelume";

// One fact as a FITS card: the same keys and values in every format's text, so a PNG's or a
// TIFF's facts read as the FITS header of the same picture would.
//   DATE-OBS  the moment, UTC, "YYYY-MM-DDThh:mm:ss.sss"
//   SOLAR_P, SOLAR_B0, SOLAR_L0  degrees;  CAR_ROT  Carrington rotation with its fraction
//   CENTER_X, CENTER_Y  the disk's centre in FITS pixels: 1-based, the bottom row is row 1
//   SOLAR_R  the disk's radius in pixels
//   ROTATION  degrees the frame was turned clockwise;  FLIP  'none', 'h', 'v' or 'hv', before it
//   INSTRUME, OBSERVER, OBSERVAT  the observation's words, when given
struct FactCard {
    std::string key;
    std::variant<std::string, double> value;
    int decimals = 0;  // of a number
    std::string comment;

    // The value as the text formats carry it: a number to its decimals, a string as is.
    std::string text() const;
};

// The cards of `facts` for a picture `height` pixels high, in the order above.
std::vector<FactCard> factCards(const ResultFacts& facts, int height);

// "key=value" a line, for a TIFF's ImageDescription.
std::string factLines(const std::vector<FactCard>& cards);

// "2024-08-05T09:40:30.000".
std::string isoTimeText(std::chrono::sys_time<std::chrono::milliseconds> utc);

}  // namespace pyrelume
