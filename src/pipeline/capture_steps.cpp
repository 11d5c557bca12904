/*
 * Works out when a frame was taken and how the Sun stood at that moment, and writes the moment as
 * text. For a file, the clues are gathered first, one time is chosen from them, shifted to UTC and
 * handed to the Sun's orientation; the first step that fails ends the chain and its failure
 * becomes the reason told. A time given by the user can be put through the same shift and
 * orientation without any file. The text functions at the end work from a finished moment and
 * cannot fail for want of a time.
 */
#include "pipeline/capture_steps.h"

#include <cstdio>
#include <filesystem>

#include "image/fits_source.h"
#include "image/image_format.h"
#include "image/tiff_source.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// What the file itself says of its time; a header that cannot be read says nothing, and the
// load names what is wrong with the file.
CaptureTimeClues cluesOf(const std::string& path, const CaptureTimeSettings& settings) {
    CaptureTimeClues clues;
    clues.fileName = path;
    clues.userText = settings.userTime;
    // Only the header read is guarded here. The name and the user's text are set before it and the
    // modification time after it, so a throw costs just the header's clue.
    try {
        switch (imageFormatOf(path)) {
            case ImageFormat::Fits: {
                const auto keys = readFitsKeywords(path, {"DATE-OBS", "TIME-OBS", "DATE-BEG"});
                // A missing keyword becomes nullopt, which keeps it apart from a keyword that is
                // present with an empty value.
                const auto value = [&](const char* key) -> std::optional<std::string> {
                    const auto found = keys.find(key);
                    return found == keys.end() ? std::nullopt : std::optional(found->second);
                };
                // The three values share one type and are matched by position, so a swapped pair
                // would still compile.
                clues.fits = {value("DATE-OBS"), value("TIME-OBS"), value("DATE-BEG")};
                break;
            }
            case ImageFormat::Tiff:
                clues.tiffDateTime = readTiffDateTime(path);
                break;
            default:
                break;
        }
    } catch (const std::exception&) {
    }
    std::error_code error;
    // The error_code overload reports failure without throwing, which matters because this call
    // stands outside the try; on failure fileModified stays unset.
    const fs::file_time_type modified = fs::last_write_time(path, error);
    if (!error) {
        clues.fileModified = std::chrono::floor<std::chrono::milliseconds>(
            std::chrono::file_clock::to_sys(modified));
    }
    return clues;
}

// FileModified leaves the switch for the last return, and so would a source added without a case
// of its own.
const char* sourceName(CaptureTimeSource source) {
    switch (source) {
        case CaptureTimeSource::FitsHeader:
            return "the FITS header";
        case CaptureTimeSource::FileName:
            return "the file name";
        case CaptureTimeSource::TiffDateTime:
            return "the TIFF DateTime";
        case CaptureTimeSource::UserGiven:
            return "--time";
        case CaptureTimeSource::FileModified:
            break;
    }
    return "the file's modification time";
}

// Each text finishes a sentence begun by the caller, after "No capture time: " or "cannot be a
// frame's time: ", hence the small first letter and no full stop.
std::string whyNoTime(SolarFailure failure) {
    switch (failure) {
        case SolarFailure::ImpossibleDate:
            return "its time stamp names no real date";
        case SolarFailure::UnplacedDigits:
            return "its name's stamp goes on in digits that tell no known part of a time (after "
                   "\"hhmm_\" comes one digit, the tenth of a minute)";
        case SolarFailure::DateOnly:
            return "it tells the day but not the time";
        case SolarFailure::Malformed:
            return "its time stamp cannot be read";
        case SolarFailure::OffsetOutOfRange:
            return "the UTC offset is beyond 14 hours";
        case SolarFailure::BeyondEphemeris:
            return "its time lies outside the years 1000-2999";
        case SolarFailure::Absent:
            break;
    }
    return "neither its header nor its name tells when it was taken";
}

}  // namespace

StepResult<FrameMoment> frameMoment(const std::string& path, const CaptureTimeSettings& settings) {
    const auto noTime = [](SolarFailure failure) {
        return StepFailure{FailureKind::NoCaptureTime, "No capture time: " + whyNoTime(failure)};
    };
    const SolarResult<CaptureTime> found =
        chooseCaptureTime(cluesOf(path, settings), settings.fromFileModified);
    if (!found) {
        return noTime(found.failure());
    }
    // The shift must come before the orientation, which is computed from the UTC time. The moment
    // keeps this shifted time too, so the text functions can write "UTC" and "Z" without
    // converting.
    const SolarResult<CaptureTime> utc = toUtc(*found, settings.utcOffsetHours);
    if (!utc) {
        return noTime(utc.failure());
    }
    const SolarResult<SunOrientation> sun = sunOrientation(utc->time);
    if (!sun) {
        return noTime(sun.failure());
    }
    return FrameMoment{*utc, *sun};
}

// Returns nullopt both when no time was given and when the given one passes every check; otherwise
// a full sentence that quotes the user's text.
std::optional<std::string> userTimeProblem(const CaptureTimeSettings& settings) {
    if (!settings.userTime) {
        return std::nullopt;
    }
    SolarResult<CaptureTime> time = captureTimeFromUserText(*settings.userTime);
    if (time) {
        time = toUtc(*time, settings.utcOffsetHours);
    }
    if (time) {
        if (sunOrientation(time->time)) {
            return std::nullopt;
        }
        // Success is overwritten with a failure here, so that the code below finds every kind of
        // refusal in the one variable.
        time = SolarFailure::BeyondEphemeris;
    }
    const std::string given = "\"" + *settings.userTime + "\" ";
    if (time.failure() == SolarFailure::BeyondEphemeris) {
        return given + "lies outside the years 1000-2999 for which the Sun's position is known";
    }
    return given + "cannot be a frame's time: " + whyNoTime(time.failure());
}

namespace {

// The calendar date and clock time of a moment, to the millisecond.
struct CivilTime {
    // The field types match the %d, %u and %ld of the formats in utcText and isoTime; change them
    // together.
    int year;
    unsigned month, day;
    long hours, minutes, seconds, milliseconds;
};

CivilTime civilTime(TimePoint time) {
    // Floor, not truncation, keeps the clock part between 0 and 24 hours for moments before 1970
    // as well: one second before the epoch gives the day before it and 23:59:59, where truncation
    // would give a negative clock.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<long>(clock.hours().count()),
            static_cast<long>(clock.minutes().count()),
            static_cast<long>(clock.seconds().count()),
            static_cast<long>(clock.subseconds().count())};
}

}  // namespace

// The fraction of a second is dropped, not rounded: 59.9 seconds are written as 59.
std::string utcText(const FrameMoment& moment) {
    const CivilTime t = civilTime(moment.utc.time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", t.year, t.month, t.day,
                  t.hours, t.minutes, t.seconds);
    return text;
}

std::string momentText(const FrameMoment& moment) {
    char text[96];
    // The text starts with a space because it is appended to utcText, and %+ writes the sign of
    // positive angles too, as in "P +7.25".
    std::snprintf(text, sizeof text, " from %s, P %+.2f, B0 %+.2f", sourceName(moment.utc.source),
                  moment.sun.p, moment.sun.b0);
    return utcText(moment) + text;
}

// Every field is padded to a fixed width, so 5 milliseconds become ".005" and texts with
// four-digit years sort in order of time.
std::string isoTime(const FrameMoment& moment) {
    const CivilTime t = civilTime(moment.utc.time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", t.year, t.month,
                  t.day, t.hours, t.minutes, t.seconds, t.milliseconds);
    return text;
}

}  // namespace pyrelume
