#pragma once

#include <optional>
#include <string>

#include "pipeline/step_result.h"
#include "solar/capture_time.h"
#include "solar/sun_orientation.h"

// When a frame was taken and how the Sun was turned then: what orienting a frame solar north up
// starts from.

namespace pyrelume {

struct CaptureTimeSettings {
    std::optional<std::string> userTime = {};  // for frames that tell no time of their own
    double utcOffsetHours = 0;                 // of the clock that stamped local times
    bool fromFileModified = false;             // the last resort, only when asked
};

struct FrameMoment {
    CaptureTime utc;  // zoneKnown: the time is UTC
    SunOrientation sun;
};

// The frame's capture time from its FITS header, its name, its TIFF DateTime, the user's time
// or, when asked, its modification time, in that order; local times moved to UTC by the offset.
// Fails with NoCaptureTime when no source gives a usable time, or a moment beyond the Sun's
// ephemeris.
StepResult<FrameMoment> frameMoment(const std::string& path, const CaptureTimeSettings& settings);

// Why the user's time could give no frame its moment (a date beyond the Sun's ephemeris, an
// offset that takes it there), said when the settings are read; nothing without one.
std::optional<std::string> userTimeProblem(const CaptureTimeSettings& settings);

// "2024-08-05 09:40:18 UTC": for pictures.
std::string utcText(const FrameMoment& moment);
// "2024-08-05 09:40:18 UTC from the file name, P -12.34, B0 +5.67": for a frame's line.
std::string momentText(const FrameMoment& moment);
// "2024-08-05T09:40:18.000Z": for tables and headers.
std::string isoTime(const FrameMoment& moment);

}  // namespace pyrelume
