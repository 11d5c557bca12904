/*
 * Checks which date stamps captureTimeFromFileName finds in a file name and what it reports if it
 * finds none it can use. One table lists names with the moment they stand for, the other lists
 * names with the reason for failing. Together they fix the limits of the search: folders are
 * ignored, a stamp must not be part of a longer number, and an unusable stamp does not stop the
 * search for a later one.
 */
#include <gtest/gtest.h>

#include <string>

#include "solar/capture_time.h"
#include "utc_of.h"

namespace pyrelume {
namespace {

using testing::utcOf;

TEST(CaptureTimeFromFileName, ReadsTheStampsOfCapturePrograms) {
    // The digit after hhmm_ is tenths of a minute: 0940_3 is 09:40 plus 0.3 * 60 = 18 s, and _9
    // gives 54 s. With no digit there, the time is the full minute. The zone is known only if the
    // stamp ends in "Z" or an offset, which is then subtracted: 080500+0100 is 07:05, and
    // 09:40:30-03:30 is 13:10:30. Both "/" and "\" end the folder part.
    const struct {
        const char* name;
        TimePoint time;
        bool zoneKnown;
    } cases[] = {
        {"2024-08-05-0940_3-Sun_Ha.tif", utcOf(2024, 8, 5, 9, 40, 18), false},
        {"/home/me/Sun/2024-08-05-0940_3-Sun_Ha.tif", utcOf(2024, 8, 5, 9, 40, 18), false},
        {"C:\\Captures\\2024-08-05-0940_9.fits", utcOf(2024, 8, 5, 9, 40, 54), false},
        {"2024-08-05-0940-Sun.tif", utcOf(2024, 8, 5, 9, 40), false},
        {"2024-08-05-0940_Sun.tif", utcOf(2024, 8, 5, 9, 40), false},
        {"10_00_53_20250515_Sun.fits", utcOf(2025, 5, 15, 10, 0, 53), false},
        {"Sun_20240805_094030.tif", utcOf(2024, 8, 5, 9, 40, 30), false},
        {"20240805-094030_0001.fits", utcOf(2024, 8, 5, 9, 40, 30), false},
        {"20240615080014Lh.fits", utcOf(2024, 6, 15, 8, 0, 14), false},
        {"20191201T080500Z_ha.tif", utcOf(2019, 12, 1, 8, 5), true},
        {"Sun_20191201T080500.fits", utcOf(2019, 12, 1, 8, 5), false},
        {"20191201T080500+0100_ha.tif", utcOf(2019, 12, 1, 7, 5), true},
        {"Sun_2024-08-05T09:40:30Z.fits", utcOf(2024, 8, 5, 9, 40, 30), true},
        {"Sun_2024-08-05T09:40:30.5.fits", utcOf(2024, 8, 5, 9, 40, 30, 500), false},
        {"Sun_2024-08-05T09-40-30.tif", utcOf(2024, 8, 5, 9, 40, 30), false},
        {"Sun_2024-08-05T094030+0200.fits", utcOf(2024, 8, 5, 7, 40, 30), true},
        {"Sun_2024-08-05T09:40:30-03:30.fits", utcOf(2024, 8, 5, 13, 10, 30), true},
        // The first stamp names no day, or holds digits of no known meaning; the search goes on.
        {"Moon_2024-13-05-0940_3_20240806_101010.tif", utcOf(2024, 8, 6, 10, 10, 10), false},
        {"2024-08-05-0940_30_20240805T094030Z.tif", utcOf(2024, 8, 5, 9, 40, 30), true},
        {"Sun_2024-02-29T23:59:60Z.fits", utcOf(2024, 3, 1), true},
    };
    for (const auto& c : cases) {
        const auto result = captureTimeFromFileName(c.name);
        // Ends the test at the first name without a time, because the next line reads the value.
        ASSERT_TRUE(result.ok()) << c.name;
        // The parentheses around the expected value are needed: the macro would otherwise split
        // its arguments at the commas inside the braces.
        EXPECT_EQ(*result, (CaptureTime{c.time, CaptureTimeSource::FileName, c.zoneKnown}))
            << c.name;
    }
}

TEST(CaptureTimeFromFileName, TellsWhyANameGivesNoTime) {
    // Absent means that no complete stamp stands on its own, as when a digit too many follows the
    // seconds. A complete stamp with a day 30 in February or a minute 60 is ImpossibleDate. If
    // several stamps fail, the first one gives the reason: 0940_30 followed by an impossible date
    // stays UnplacedDigits. The name with 3000 digits makes sure that a very long number ends in a
    // plain Absent.
    const struct {
        std::string name;
        SolarFailure failure;
    } cases[] = {
        {"", SolarFailure::Absent},
        {"Sun_Ha_0001.tif", SolarFailure::Absent},
        {"2024-08-05-09.tif", SolarFailure::Absent},                   // cut short
        {"120240805_094030.tif", SolarFailure::Absent},                // inside a longer number
        {"20240805_0940301.tif", SolarFailure::Absent},                // likewise
        {"/data/2024-08-05T09:40:30Z/Sun.tif", SolarFailure::Absent},  // the folder's stamp
        {"Sun_2024-08-05T09:40.tif", SolarFailure::Absent},  // a name's ISO time needs seconds
        {"2024-02-30-0940_3.tif", SolarFailure::ImpossibleDate},
        {"2023-02-29-0940_3.tif", SolarFailure::ImpossibleDate},
        {"25_00_53_20250515.fits", SolarFailure::ImpossibleDate},
        {"20240832_094030.tif", SolarFailure::ImpossibleDate},
        {"20240805_096030.tif", SolarFailure::ImpossibleDate},
        {"20240805096030.fits", SolarFailure::ImpossibleDate},
        {"20241305T094030Z.fits", SolarFailure::ImpossibleDate},
        {"20240805T0940Z.fits", SolarFailure::Absent},  // the basic form's time needs seconds
        {"202408050940301.fits", SolarFailure::Absent},
        // After hhmm_ comes one digit of tenths: more digits are seconds, hundredths of a
        // minute or a counter, and a guess would place the frame wrongly.
        {"2024-08-05-0940_30-Sun.tif", SolarFailure::UnplacedDigits},
        {"2024-08-05-0940_45-Sun.tif", SolarFailure::UnplacedDigits},
        {"2024-08-05-0940_59.fits", SolarFailure::UnplacedDigits},
        {"2024-08-05-0940_12.tif", SolarFailure::UnplacedDigits},
        {"2024-08-05-0940_300.tif", SolarFailure::UnplacedDigits},
        {"2024-08-05-0940_30-2024-02-30-0940_3.tif", SolarFailure::UnplacedDigits},
        {"Sun_" + std::string(3000, '7') + ".tif", SolarFailure::Absent},
    };
    for (const auto& c : cases) {
        const auto result = captureTimeFromFileName(c.name);
        // The failure may be read only from a result that holds no time.
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.failure(), c.failure) << c.name;
    }
}

}  // namespace
}  // namespace pyrelume
