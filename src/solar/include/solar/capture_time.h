#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "solar/solar_result.h"

namespace pyrelume {

using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

enum class CaptureTimeSource { FitsHeader, FileName, TiffDateTime, UserGiven, FileModified };

// When a frame was taken. With zoneKnown the time is UTC; without it, it is the reading of the
// capture computer's clock, held as if it were UTC until an offset is applied (toUtc).
struct CaptureTime {
    TimePoint time;
    CaptureTimeSource source;
    bool zoneKnown;

    bool operator==(const CaptureTime&) const = default;
};

// The values of a FITS header's time keys, without the quotes; empty when a key is missing.
struct FitsTimeKeys {
    std::optional<std::string> dateObs;  // DATE-OBS
    std::optional<std::string> timeObs;  // TIME-OBS
    std::optional<std::string> dateBeg;  // DATE-BEG
};

// DATE-OBS "YYYY-MM-DDThh:mm:ss[.s...]", or a bare "YYYY-MM-DD" completed by TIME-OBS
// "hh:mm:ss[.s...]"; DATE-BEG the same way when DATE-OBS gives nothing. FITS times are UTC.
// The pre-1997 form "DD/MM/YY" is refused: its century cannot be trusted. A day with no time of
// day anywhere fails with DateOnly. Fractions beyond the millisecond are dropped.
SolarResult<CaptureTime> captureTimeFromFits(const FitsTimeKeys& keys);

// The stamp capture programs put in a file's name, searched in the name without its folders:
//   2024-08-05-0940_3  date, hhmm and tenths of a minute (09:40:18); the "_3" may be missing
//   10_00_53_20250515  hh_mm_ss_YYYYMMDD
//   20240805_094030    YYYYMMDD_hhmmss (or YYYYMMDD-hhmmss, or YYYYMMDDhhmmss)
//   2024-08-05T09:40:30[.5][Z|+02:00|+0200]  ISO 8601; '-' or nothing may stand for ':' in the time
//   20240805T094030[Z|+0200]  ISO 8601's basic form
// A stamp that is no real date, or that goes on in digits it gives no meaning ("0940_30"), is
// skipped and the search goes on; with none left, the failure is why the first was skipped
// (ImpossibleDate, UnplacedDigits), else Absent. Only the ISO forms with Z or an offset know
// their zone.
SolarResult<CaptureTime> captureTimeFromFileName(std::string_view path);

// A TIFF DateTime tag, "YYYY:MM:DD hh:mm:ss", the camera computer's local time.
SolarResult<CaptureTime> captureTimeFromTiffDateTime(std::string_view text);

// What a user typed: ISO 8601 "YYYY-MM-DD[T| ]hh:mm[:ss[.s...]][Z|+hh[[:]mm]|-hh[[:]mm]]",
// offsets in whole quarter hours up to 14 h. Local unless it names its zone.
SolarResult<CaptureTime> captureTimeFromUserText(std::string_view text);

// A file's modification time, already UTC. Copying a file often renews it, so it is only a
// last resort that the caller asks for.
CaptureTime captureTimeFromFileModified(TimePoint modified);

// A local clock reading moved to UTC, given the clock's offset from UTC in hours (+2 for CEST,
// -5.5, +5.75). A time whose zone is known comes back unchanged. Offsets beyond +-14 h fail.
SolarResult<CaptureTime> toUtc(const CaptureTime& local, double utcOffsetHours);

// Everything known about a frame that may tell its time.
struct CaptureTimeClues {
    FitsTimeKeys fits;
    std::string fileName;
    std::optional<std::string> tiffDateTime;
    std::optional<std::string> userText;
    std::optional<TimePoint> fileModified;
};

// The first source that gives a time, in the order FITS header, file name, TIFF DateTime, user
// text, and the modification time only with useFileModified. When none does, the failure is that
// of the first source that held something unusable, or Absent when all were empty.
SolarResult<CaptureTime> chooseCaptureTime(const CaptureTimeClues& clues, bool useFileModified);

}  // namespace pyrelume
