/*
 * Checks how a capture time is read from FITS keys, a TIFF tag or user text, how a local reading
 * becomes UTC, and which source wins when several are at hand. Each test walks a table of inputs
 * and hands the result to expectOutcome, which compares it with an Expected made by timeIs or
 * fails. A time carries its source and whether its zone is known; a failure carries its reason,
 * and chooseCaptureTime relies on the difference between an absent value and a bad one.
 */
#include "solar/capture_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "utc_of.h"

namespace pyrelume {
namespace {

using testing::utcOf;

// What a parse should give: a time (with whether its zone is known) or a failure.
struct Expected {
    // Holds exactly one of the two, so a table row cannot ask for a time and a failure at once.
    std::variant<CaptureTime, SolarFailure> outcome;
};

Expected timeIs(TimePoint time, CaptureTimeSource source, bool zoneKnown) {
    return {CaptureTime{time, source, zoneKnown}};
}

Expected fails(SolarFailure failure) {
    return {failure};
}

// The ASSERT lines leave only this function, so the caller's loop goes on with its other rows
// after a mismatch. They also keep the value or the failure from being read from a result that
// holds the other one. The label names the row in the output.
void expectOutcome(const SolarResult<CaptureTime>& result, const Expected& expected,
                   const std::string& label) {
    if (const auto* time = std::get_if<CaptureTime>(&expected.outcome)) {
        ASSERT_TRUE(result.ok()) << label << ": failed with " << static_cast<int>(result.failure());
        EXPECT_EQ(*result, *time) << label;
    } else {
        ASSERT_FALSE(result.ok()) << label;
        EXPECT_EQ(result.failure(), std::get<SolarFailure>(expected.outcome)) << label;
    }
}

using std::nullopt;
constexpr auto kFits = CaptureTimeSource::FitsHeader;
constexpr auto kTiff = CaptureTimeSource::TiffDateTime;
constexpr auto kUser = CaptureTimeSource::UserGiven;

TEST(CaptureTimeFromFits, ReadsDateObsThenDateBegAsUtc) {
    // The columns are DATE-OBS, TIME-OBS and DATE-BEG, with nullopt for a key the header lacks. An
    // empty DATE-OBS counts as absent too, and a blank TIME-OBS leaves the date as DateOnly. A
    // TIME-OBS without any date is Absent, because it names no day.
    const struct {
        std::optional<std::string> dateObs, timeObs, dateBeg;
        Expected expected;
    } cases[] = {
        {"2024-08-05T09:40:30.123", nullopt, nullopt,
         timeIs(utcOf(2024, 8, 5, 9, 40, 30, 123), kFits, true)},
        {"'2024-08-05T09:40:30.1239876  '", nullopt, nullopt,
         timeIs(utcOf(2024, 8, 5, 9, 40, 30, 123), kFits, true)},
        {"2024-08-05T09:40:30Z", nullopt, nullopt,
         timeIs(utcOf(2024, 8, 5, 9, 40, 30), kFits, true)},
        {"2024-08-05", "09:40:30", nullopt, timeIs(utcOf(2024, 8, 5, 9, 40, 30), kFits, true)},
        {"2024-08-05", "09:40:30.5", "2024-08-05T10:00:00",
         timeIs(utcOf(2024, 8, 5, 9, 40, 30, 500), kFits, true)},
        {"2016-12-31T23:59:60.5", nullopt, nullopt,  // the leap second
         timeIs(utcOf(2017, 1, 1, 0, 0, 0, 500), kFits, true)},
        // DATE-BEG stands in when DATE-OBS gives no moment.
        {nullopt, nullopt, "2024-08-05T09:41:00", timeIs(utcOf(2024, 8, 5, 9, 41), kFits, true)},
        {"2024-08-05", nullopt, "2024-08-05T09:41:00",
         timeIs(utcOf(2024, 8, 5, 9, 41), kFits, true)},
        {"05/08/24", nullopt, "2024-08-05T09:41:00", timeIs(utcOf(2024, 8, 5, 9, 41), kFits, true)},
        // Failures; DATE-OBS' own when it held something.
        {nullopt, nullopt, nullopt, fails(SolarFailure::Absent)},
        {"", nullopt, nullopt, fails(SolarFailure::Absent)},
        {nullopt, "09:40:30", nullopt, fails(SolarFailure::Absent)},
        {"2024-08-05", nullopt, nullopt, fails(SolarFailure::DateOnly)},
        {"2024-08-05", "  ", nullopt, fails(SolarFailure::DateOnly)},
        {nullopt, nullopt, "2024-08-05", fails(SolarFailure::DateOnly)},
        {"05/08/24", "09:40:30", nullopt, fails(SolarFailure::Malformed)},
        {"2024-08-05", "9:40:30", nullopt, fails(SolarFailure::Malformed)},
        {"2024-08-05T09:40:3", nullopt, nullopt, fails(SolarFailure::Malformed)},
        {"2024-08-05T09:40:30 UTC", nullopt, nullopt, fails(SolarFailure::Malformed)},
        {"NaN", nullopt, "2024-08", fails(SolarFailure::Malformed)},
        {"2024-02-30T10:00:00", nullopt, nullopt, fails(SolarFailure::ImpossibleDate)},
        {"2024-08-05T25:00:00", nullopt, nullopt, fails(SolarFailure::ImpossibleDate)},
        {"2024-08-05T12:00:60", nullopt, nullopt, fails(SolarFailure::ImpossibleDate)},
        {"2024-02-30", "10:00:00", nullopt, fails(SolarFailure::ImpossibleDate)},
        {"2024-02-30", nullopt, nullopt, fails(SolarFailure::ImpossibleDate)},
    };
    for (const auto& c : cases) {
        // A missing key shows as "-" in the label, which tells it from an empty one.
        expectOutcome(captureTimeFromFits({c.dateObs, c.timeObs, c.dateBeg}), c.expected,
                      c.dateObs.value_or("-") + " / " + c.timeObs.value_or("-") + " / " +
                          c.dateBeg.value_or("-"));
    }
}

TEST(CaptureTimeFromTiffDateTime, ReadsTheTagAsLocalTime) {
    // The tag has 19 characters; the row with length 20 includes the closing NUL, which a plain
    // literal would lose on its way into std::string. Blank and all-zero tags mean that no time
    // was set, so they are Absent and not Malformed. A month 13 or a second 61 has the right form
    // but is ImpossibleDate, while dashes, missing seconds or a trailing "PM" break the form.
    const struct {
        std::string tag;
        Expected expected;
    } cases[] = {
        {"2024:08:05 09:40:30", timeIs(utcOf(2024, 8, 5, 9, 40, 30), kTiff, false)},
        {std::string("2024:08:05 09:40:30\0", 20),
         timeIs(utcOf(2024, 8, 5, 9, 40, 30), kTiff, false)},
        {"    :  :     :  :  ", fails(SolarFailure::Absent)},
        {"0000:00:00 00:00:00", fails(SolarFailure::Absent)},
        {"", fails(SolarFailure::Absent)},
        {"2024:13:05 09:40:30", fails(SolarFailure::ImpossibleDate)},
        {"2024:08:05 09:40:61", fails(SolarFailure::ImpossibleDate)},
        {"2024-08-05 09:40:30", fails(SolarFailure::Malformed)},
        {"2024:08:05 09:40", fails(SolarFailure::Malformed)},
        {"2024:08:05 09:40:30 PM", fails(SolarFailure::Malformed)},
        {"Mon Aug  5 09:40:30 2024", fails(SolarFailure::Malformed)},
    };
    for (const auto& c : cases) {
        expectOutcome(captureTimeFromTiffDateTime(c.tag), c.expected, c.tag);
    }
}

TEST(CaptureTimeFromUserText, TakesIso8601LocalUnlessItNamesItsZone) {
    // An offset is subtracted to reach UTC: 11:40:30+02:00 is 09:40:30, and 00:30+02 falls on the
    // evening before, 22:30. Without "Z" or an offset the reading stays local, so zoneKnown is
    // false. Seconds may be left out, and a comma works as the decimal sign: 30,25 is 30 s and 250
    // ms. A bare date is DateOnly, but a date with a dangling "T" is Malformed, as are the offsets
    // +15:00 and +02:07.
    const struct {
        std::string text;
        Expected expected;
    } cases[] = {
        {"2024-08-05T09:40:30", timeIs(utcOf(2024, 8, 5, 9, 40, 30), kUser, false)},
        {" 2024-08-05 09:40 ", timeIs(utcOf(2024, 8, 5, 9, 40), kUser, false)},
        {"2024-08-05T09:40:30,25", timeIs(utcOf(2024, 8, 5, 9, 40, 30, 250), kUser, false)},
        {"2024-08-05T09:40:30Z", timeIs(utcOf(2024, 8, 5, 9, 40, 30), kUser, true)},
        {"2024-08-05T11:40:30+02:00", timeIs(utcOf(2024, 8, 5, 9, 40, 30), kUser, true)},
        {"2024-08-05T04:10:30-05:30", timeIs(utcOf(2024, 8, 5, 9, 40, 30), kUser, true)},
        {"2024-08-05T00:30:00+02", timeIs(utcOf(2024, 8, 4, 22, 30), kUser, true)},
        {"2024-02-29T12:00:00", timeIs(utcOf(2024, 2, 29, 12), kUser, false)},
        {"", fails(SolarFailure::Absent)},
        {"   ", fails(SolarFailure::Absent)},
        {"2024-08-05", fails(SolarFailure::DateOnly)},
        {"2023-02-29T12:00:00", fails(SolarFailure::ImpossibleDate)},
        {"2024-08-05T24:00:00", fails(SolarFailure::ImpossibleDate)},
        {"2024-00-05T09:40:30", fails(SolarFailure::ImpossibleDate)},
        {"2024-08-05T09:40:30+15:00", fails(SolarFailure::Malformed)},
        {"2024-08-05T09:40:30+02:07", fails(SolarFailure::Malformed)},
        {"2024-08-05T09:40:30 junk", fails(SolarFailure::Malformed)},
        {"2024-08-05T", fails(SolarFailure::Malformed)},
        {"twelve o'clock", fails(SolarFailure::Malformed)},
        {"1e9", fails(SolarFailure::Malformed)},
    };
    for (const auto& c : cases) {
        expectOutcome(captureTimeFromUserText(c.text), c.expected, c.text);
    }
}

TEST(ToUtc, MovesALocalReadingByTheClocksOffset) {
    // The zone is not known yet, so toUtc has to apply the offset.
    const CaptureTime local{utcOf(2024, 8, 5, 9, 40, 30), kUser, false};
    const double inf = std::numeric_limits<double>::infinity();
    // UTC is the local reading minus the offset: with 5.75, 09:40:30 less 5 h 45 min is 03:55:30.
    // The source is kept and the zone becomes known. Offsets of -12 and 14 still pass, 14.5 does
    // not. NaN needs its own row because every ordered comparison with it is false, so a test for
    // "too small or too large" alone would let it through.
    const struct {
        double offsetHours;
        Expected expected;
    } cases[] = {
        {2.0, timeIs(utcOf(2024, 8, 5, 7, 40, 30), kUser, true)},
        {-5.5, timeIs(utcOf(2024, 8, 5, 15, 10, 30), kUser, true)},
        {5.75, timeIs(utcOf(2024, 8, 5, 3, 55, 30), kUser, true)},
        {0.0, timeIs(utcOf(2024, 8, 5, 9, 40, 30), kUser, true)},
        {14.0, timeIs(utcOf(2024, 8, 4, 19, 40, 30), kUser, true)},
        {-12.0, timeIs(utcOf(2024, 8, 5, 21, 40, 30), kUser, true)},
        {14.5, fails(SolarFailure::OffsetOutOfRange)},
        {-1e300, fails(SolarFailure::OffsetOutOfRange)},
        {inf, fails(SolarFailure::OffsetOutOfRange)},
        {std::nan(""), fails(SolarFailure::OffsetOutOfRange)},
    };
    for (const auto& c : cases) {
        expectOutcome(toUtc(local, c.offsetHours), c.expected, std::to_string(c.offsetHours));
    }
    // A time whose zone is already known must come back unchanged; applying the offset again would
    // shift it by two hours.
    const CaptureTime utc{utcOf(2024, 8, 5, 9, 40, 30), kFits, true};
    expectOutcome(toUtc(utc, 2.0), {utc}, "a UTC time stays");
}

TEST(ChooseCaptureTime, TakesTheFirstSourceThatGivesATimeInOrder) {
    // Every usable clue names a different moment (09:40:30, 09:41, 09:42, 09:43 and the next
    // evening), so the time alone already tells which source was taken.
    const FitsTimeKeys fits{"2024-08-05T09:40:30", nullopt, nullopt};
    const FitsTimeKeys badFits{"05/08/24", nullopt, nullopt};
    const std::string stamped = "2024-08-05-0941_0-Sun.tif";
    // Has the form of a stamp, but there is no day 35, so the name gives a failure other than
    // Absent.
    const std::string impossible = "2024-08-35-0941_0-Sun.tif";
    const std::string tiff = "2024:08:05 09:42:00";
    const std::string user = "2024-08-05T09:43:00";
    const TimePoint modified = utcOf(2024, 8, 6, 20, 0);

    const auto fromFits = timeIs(utcOf(2024, 8, 5, 9, 40, 30), kFits, true);
    // The "_0" of the name is a tenth of a minute, here none, so the time is 09:41 sharp. A name
    // does not tell its zone.
    const auto fromName = timeIs(utcOf(2024, 8, 5, 9, 41), CaptureTimeSource::FileName, false);
    const auto fromTiff = timeIs(utcOf(2024, 8, 5, 9, 42), kTiff, false);
    const auto fromUser = timeIs(utcOf(2024, 8, 5, 9, 43), kUser, false);
    // The modification time is a point in UTC already, hence the known zone.
    const auto fromModified = timeIs(modified, CaptureTimeSource::FileModified, true);

    // The order is FITS, file name, TIFF tag, user text and, only if asked for, the modification
    // time. A source that fails is passed over, even when its value is bad. If none gives a time,
    // the first failure that is not Absent is reported: with bad FITS keys that is Malformed, with
    // empty ones the ImpossibleDate of the name.
    const struct {
        const char* label;
        CaptureTimeClues clues;
        bool useFileModified;
        Expected expected;
    } cases[] = {
        {"all", {fits, stamped, tiff, user, modified}, true, fromFits},
        {"no FITS", {{}, stamped, tiff, user, modified}, true, fromName},
        {"bad FITS", {badFits, stamped, tiff, user, modified}, true, fromName},
        {"impossible name", {{}, impossible, tiff, user, modified}, true, fromTiff},
        {"user only", {{}, "Sun.tif", nullopt, user, modified}, true, fromUser},
        {"modified asked for", {{}, "Sun.tif", nullopt, nullopt, modified}, true, fromModified},
        {"modified not asked",
         {{}, "Sun.tif", nullopt, nullopt, modified},
         false,
         fails(SolarFailure::Absent)},
        {"modified unknown",
         {{}, "Sun.tif", nullopt, nullopt, nullopt},
         true,
         fails(SolarFailure::Absent)},
        {"first failure",
         {badFits, impossible, "x", "y", nullopt},
         false,
         fails(SolarFailure::Malformed)},
        {"first held failure",
         {{}, impossible, "x", nullopt, nullopt},
         false,
         fails(SolarFailure::ImpossibleDate)},
        {"bad user text", {{}, "Sun.tif", nullopt, "2024-08-05", modified}, true, fromModified},
    };
    for (const auto& c : cases) {
        expectOutcome(chooseCaptureTime(c.clues, c.useFileModified), c.expected, c.label);
    }
}

}  // namespace
}  // namespace pyrelume
