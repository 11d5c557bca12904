/*
 * Turns the clues about a frame into one capture time or a reason for having none. Each text is
 * trimmed, read by a Cursor into Fields, and made an instant by captured, so a wrong form and an
 * impossible date fail differently. Times without a zone keep zoneKnown false and need toUtc
 * before they count as UTC.
 */
#include "solar/capture_time.h"

#include <cmath>
#include <string>

#include "stamp_text.h"

namespace pyrelume {

namespace {

using stamp::Cursor;
using stamp::Fields;

CaptureTime captured(TimePoint time, CaptureTimeSource source, bool zoneKnown) {
    return CaptureTime{time, source, zoneKnown};
}

SolarResult<CaptureTime> captured(const Fields& fields, CaptureTimeSource source) {
    const auto time = stamp::instant(fields);
    if (!time) {
        return time.failure();
    }
    // An offset in the fields has already been subtracted by stamp::instant, so its presence means
    // the time is UTC.
    return captured(*time, source, fields.offsetMinutes.has_value());
}

// A bare date completed by a time of day from a key of its own, as FITS' TIME-OBS:
// "hh:mm:ss[.s]".
SolarResult<CaptureTime> dateWithTime(Fields fields, std::optional<std::string_view> timeOfDay,
                                      CaptureTimeSource source) {
    const std::string_view time = stamp::trimmed(timeOfDay.value_or(""));
    if (time.empty()) {
        // The date may still be impossible, which says more than its lack of a time.
        const auto day = stamp::instant(fields);
        return day ? SolarResult<CaptureTime>(SolarFailure::DateOnly) : day.failure();
    }
    // readIsoTimeOfDay insists on a leading 'T' or blank, so "09:40:30" becomes "T09:40:30". The
    // string needs a name of its own because the Cursor only views it.
    const std::string joined = "T" + std::string(time);
    Cursor cursor(joined);
    if (!stamp::readIsoTimeOfDay(cursor, fields, stamp::IsoStyle::Text) || !cursor.atEnd()) {
        return SolarFailure::Malformed;
    }
    return captured(fields, source);
}

// A whole text holding an ISO date and time of day, or a bare date whose time of day, if any,
// comes separately.
SolarResult<CaptureTime> isoText(std::string_view text, CaptureTimeSource source,
                                 std::optional<std::string_view> timeOfDay = std::nullopt) {
    text = stamp::trimmed(text);
    if (text.empty()) {
        return SolarFailure::Absent;
    }
    Fields fields;
    Cursor cursor(text);
    // Four digits and a '-' must come first, which makes "05/08/96" Malformed.
    if (!stamp::readIsoDate(cursor, fields)) {
        return SolarFailure::Malformed;
    }
    // Only a bare date consults timeOfDay; a text with its own time ignores it.
    if (cursor.atEnd()) {
        return dateWithTime(fields, timeOfDay, source);
    }
    if (!stamp::readIsoTimeOfDay(cursor, fields, stamp::IsoStyle::Text) || !cursor.atEnd()) {
        return SolarFailure::Malformed;
    }
    return captured(fields, source);
}

SolarResult<CaptureTime> fitsDateKey(const std::optional<std::string>& date,
                                     std::optional<std::string_view> time) {
    if (!date) {
        return SolarFailure::Absent;
    }
    auto result = isoText(*date, CaptureTimeSource::FitsHeader, time);
    // FITS dates are UTC whether or not they say so.
    if (result) {
        CaptureTime utc = *result;
        // Only the flag changes. A header time with an offset was already shifted by
        // stamp::instant, so nothing is shifted twice.
        utc.zoneKnown = true;
        return utc;
    }
    return result;
}

}  // namespace

SolarResult<CaptureTime> captureTimeFromFits(const FitsTimeKeys& keys) {
    std::optional<std::string_view> timeObs;
    if (keys.timeObs) {
        timeObs = *keys.timeObs;
    }
    const auto fromDateObs = fitsDateKey(keys.dateObs, timeObs);
    if (fromDateObs) {
        return fromDateObs;
    }
    // TIME-OBS completes DATE-OBS only, so a bare DATE-BEG fails with DateOnly.
    const auto fromDateBeg = fitsDateKey(keys.dateBeg, std::nullopt);
    // When both keys fail, DATE-OBS's reason is reported unless that key was simply absent.
    if (fromDateBeg || fromDateObs.failure() == SolarFailure::Absent) {
        return fromDateBeg;
    }
    return fromDateObs;
}

SolarResult<CaptureTime> captureTimeFromTiffDateTime(std::string_view text) {
    text = stamp::trimmed(text);
    // Cameras that do not know the date fill the tag with blanks or zeros.
    if (text.find_first_not_of(" :0") == std::string_view::npos) {
        // An empty text ends here too. Absent, unlike Malformed, is not remembered as a failure by
        // chooseCaptureTime.
        return SolarFailure::Absent;
    }
    Cursor c(text);
    const auto y = c.number(4);
    // Each part is read only if the one before succeeded, so an empty value carries through to the
    // end and testing s alone vouches for all six.
    const auto mo = y && c.literal(':') ? c.number(2) : std::nullopt;
    const auto d = mo && c.literal(':') ? c.number(2) : std::nullopt;
    const auto h = d && c.literal(' ') ? c.number(2) : std::nullopt;
    const auto mi = h && c.literal(':') ? c.number(2) : std::nullopt;
    const auto s = mi && c.literal(':') ? c.number(2) : std::nullopt;
    if (!s || !c.atEnd()) {
        return SolarFailure::Malformed;
    }
    return captured(stamp::localDateTime(*y, *mo, *d, *h, *mi, *s),
                    CaptureTimeSource::TiffDateTime);
}

SolarResult<CaptureTime> captureTimeFromUserText(std::string_view text) {
    return isoText(text, CaptureTimeSource::UserGiven);
}

CaptureTime captureTimeFromFileModified(TimePoint modified) {
    return captured(modified, CaptureTimeSource::FileModified, true);
}

SolarResult<CaptureTime> toUtc(const CaptureTime& local, double utcOffsetHours) {
    // NaN would pass the comparison with 14, hence the separate finiteness test. A bad offset
    // fails even when the zone is known and the offset would go unused.
    if (!std::isfinite(utcOffsetHours) || std::fabs(utcOffsetHours) > 14.0) {
        return SolarFailure::OffsetOutOfRange;
    }
    if (local.zoneKnown) {
        return local;
    }
    // Rounded to whole milliseconds: 5.75 h is 20,700,000 ms. Clocks east of UTC run ahead, so the
    // offset is subtracted and 12:00 at +2 becomes 10:00.
    const auto offset = std::chrono::milliseconds(std::llround(utcOffsetHours * 3600000.0));
    return captured(local.time - offset, local.source, true);
}

SolarResult<CaptureTime> chooseCaptureTime(const CaptureTimeClues& clues, bool useFileModified) {
    std::optional<SolarFailure> firstFailure;
    // Says whether a result can be used, and on the way keeps the first failure other than Absent
    // for the final return.
    auto consider = [&](const SolarResult<CaptureTime>& result) {
        if (!result && result.failure() != SolarFailure::Absent && !firstFailure) {
            firstFailure = result.failure();
        }
        return result.ok();
    };
    if (auto r = captureTimeFromFits(clues.fits); consider(r)) {
        return r;
    }
    if (auto r = captureTimeFromFileName(clues.fileName); consider(r)) {
        return r;
    }
    if (clues.tiffDateTime) {
        if (auto r = captureTimeFromTiffDateTime(*clues.tiffDateTime); consider(r)) {
            return r;
        }
    }
    if (clues.userText) {
        if (auto r = captureTimeFromUserText(*clues.userText); consider(r)) {
            return r;
        }
    }
    // Reached only when every text source has failed; a modification time then wins over any
    // remembered failure.
    if (useFileModified && clues.fileModified) {
        return captureTimeFromFileModified(*clues.fileModified);
    }
    return firstFailure.value_or(SolarFailure::Absent);
}

}  // namespace pyrelume
