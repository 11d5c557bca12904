/*
 * Writes tiny TIFF and FITS files with chosen names, headers and settings, and checks which source
 * frameMoment takes the time from. In the table-driven test a row's write function creates the
 * file in a temporary folder, frameMoment reads it, and the resulting text or failure reason is
 * searched for the row's expected words. A second test dates a frame by the ISO stamp in its name
 * and checks the solar angles that come with the time. The samples are constant, so the cases
 * differ in name, header, settings and file time alone.
 */
#include "pipeline/capture_steps.h"

#include <gtest/gtest.h>

#include <functional>

#include "fits_fixture.h"
#include "fixture_files.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

void writeTinyTiff(const fs::path& path) {
    fixtures::writeGrayTiff(path, 4, 3, 16, std::vector<std::uint16_t>(12, 1000));
}

void writeTinyFits(const fs::path& path, std::vector<std::pair<std::string, std::string>> keys) {
    fixtures::FitsFixture fits;
    fits.values.assign(12, 1000);
    fits.textKeys = std::move(keys);
    fixtures::writeFits(path, fits);
}

struct Case {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> write;
    CaptureTimeSettings settings;
    const char* expected;  // the moment's text up to " UTC from ...", or the failure's reason
};

// Each source of a frame's time, in its order, as capture programs write them.
TEST(FrameMoment, ComesFromTheFirstSourceThatTellsIt) {
    // The returned function runs later, in the loop over the cases, so it holds its own copy of
    // keys; a reference to the parameter would dangle by then.
    const auto fitsWith = [](std::vector<std::pair<std::string, std::string>> keys) {
        return [keys](const fs::path& path) { writeTinyFits(path, keys); };
    };
    const auto tiffDated = [](const fs::path& path) {
        writeTinyTiff(path);
        fixtures::setTiffDateTime(path, "2024:08:05 11:40:30");
    };
    // Times without a zone in a name or a TIFF are local, so utcOffsetHours is subtracted: 0940_3
    // is 09:40 and 0.3 of a minute, 09:40:18, which at +2 becomes 07:40:18 UTC. A FITS time and a
    // stamp ending in Z keep their value under the same offset. The first row's name carries
    // another date, so it also shows the header winning over the name.
    const Case cases[] = {
        {"FITS DATE-OBS",
         "Sun_2023-01-01T00:00:00Z.fits",
         fitsWith({{"DATE-OBS", "2024-08-05T09:40:30.5"}}),
         {},
         "2024-08-05 09:40:30 UTC from the FITS header"},
        {"FITS date and TIME-OBS",
         "sun.fits",
         fitsWith({{"DATE-OBS", "2024-08-05"}, {"TIME-OBS", "09:40:30"}}),
         {.utcOffsetHours = 2},
         "2024-08-05 09:40:30 UTC from the FITS header"},
        {"FITS DATE-BEG",
         "sun.fit",
         fitsWith({{"DATE-BEG", "2024-08-05T09:40:30"}}),
         {},
         "2024-08-05 09:40:30 UTC from the FITS header"},
        {"stamp with tenths of a minute, local",
         "2024-08-05-0940_3-Sun_Ha.tif",
         writeTinyTiff,
         {.utcOffsetHours = 2},
         "2024-08-05 07:40:18 UTC from the file name"},
        {"stamp time first",
         "10_00_53_20250515_Sun.tif",
         writeTinyTiff,
         {},
         "2025-05-15 10:00:53 UTC from the file name"},
        {"ISO stamp in UTC",
         "Sun_2024-08-05T09:40:30Z.tif",
         writeTinyTiff,
         {.utcOffsetHours = 2},
         "2024-08-05 09:40:30 UTC from the file name"},
        {"TIFF DateTime",
         "sun.tif",
         tiffDated,
         {.utcOffsetHours = 2},
         "2024-08-05 09:40:30 UTC from the TIFF DateTime"},
        {"month 13 is no date",
         "20241305_094030.tif",
         writeTinyTiff,
         {.userTime = "2024-08-05T09:40Z"},
         "2024-08-05 09:40:00 UTC from --time"},
        {"nothing tells",
         "sun.tif",
         writeTinyTiff,
         {},
         "No capture time: neither its header nor its name tells when it was taken"},
        {"a day without its time",
         "sun.fits",
         fitsWith({{"DATE-OBS", "2024-08-05"}}),
         {},
         "No capture time: it tells the day but not the time"},
        {"the modification time when asked",
         "sun.tif",
         writeTinyTiff,
         {.fromFileModified = true},
         "UTC from the file's modification time"},
    };
    for (const Case& c : cases) {
        // Several rows share the name sun.tif, so a new folder for each keeps one row's file from
        // reaching the next.
        const fixtures::TempFolder folder;
        const fs::path path = folder / c.file;
        c.write(path);
        const StepResult<FrameMoment> moment = frameMoment(path.string(), c.settings);
        const std::string seen = moment ? momentText(*moment) : moment.failure().reason;
        // A match anywhere in the text is enough, so the modification-time row can leave out a
        // date that changes with each run.
        EXPECT_NE(seen.find(c.expected), std::string::npos) << c.name << ": " << seen;
        if (!moment) {
            EXPECT_EQ(moment.failure().kind, FailureKind::NoCaptureTime) << c.name;
        }
    }
}

// The Sun's orientation comes with the time: on 2024-08-05 its axis leans about 12 degrees east
// and its centre lies about 6 degrees north of the equator.
TEST(FrameMoment, CarriesTheSunsOrientation) {
    const fixtures::TempFolder folder;
    const fs::path path = folder / "Sun_2024-08-05T09:40:30Z.tif";
    writeTinyTiff(path);
    const StepResult<FrameMoment> moment = frameMoment(path.string(), {});
    ASSERT_TRUE(moment.ok());
    // The half-degree tolerance pins the sign as well: a lean of 12.3 degrees the other way would
    // fail.
    EXPECT_NEAR(moment->sun.p, 12.3, 0.5);
    EXPECT_NEAR(moment->sun.b0, 6.0, 0.5);
}

}  // namespace
}  // namespace pyrelume
