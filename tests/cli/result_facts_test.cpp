/*
 * Checks that a composed picture carries the facts of its observation into the FITS header, the
 * PNG text chunks and the TIFF tags. StampedFrame makes a frame whose name holds the capture time
 * and runs compose on it, expectedFactTexts gives the values that should come out, and small
 * readers built directly on CFITSIO, libpng and libtiff fetch what was stored. Reading with these
 * libraries keeps the check apart from the program's own readers, which are tested against the
 * same files. The tests also cover the other side: facts that do not apply, or were not asked for,
 * must be absent.
 */
#include <fitsio.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "compose_night.h"
#include "image/bmp_writer.h"
#include "image/source16.h"
#include "pipeline/capture_steps.h"
#include "solar/sun_orientation.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Used both in the frame's name and, parsed, for the expected solar angles. The expected DATE-OBS
// and DateTime texts are written out separately, so a change here has to be made there too.
const std::string kStamp = "2024-08-05T09:40:30Z";

// A frame whose name tells its moment, in a home holding the palette colourings need.
struct StampedFrame {
    // Must stay ahead of file, whose initialiser uses it: members are initialised in the order
    // they are declared.
    fixtures::TempFolder folder;
    fs::path file = folder / ("Sun_" + kStamp + ".tif");

    StampedFrame() {
        fixtures::SunScene scene{300, 280, 140.3, 131.6, 90, 5};
        scene.seeingSigma = 1.5;
        fixtures::writeGrayTiff(file, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
        // Red rises with the row while green falls and blue stays 0. The colour planes therefore
        // differ, and planes stored in the wrong order would be noticed.
        Bitmap32 strip(1, 256);
        for (int r = 0; r < 256; ++r) {
            const auto level = static_cast<std::uint8_t>(r);
            strip.setPixel(0, r, color32(255, level, static_cast<std::uint8_t>(255 - r), 0));
        }
        fixtures::writeBytes(folder / "HalphaPaletteBright.bmp", encodeBmp(strip));
    }
    // Composes with the options that turn, mirror and crop the frame and name the observation,
    // then `more`.
    void compose(std::vector<std::string> more) const {
        // No --crop is given, yet the picture is cropped: expectedFactTexts counts on a width of
        // 2.6 disk radii.
        std::vector<std::string> options = {
            file.string(), "--north-up", "--camera-angle", "30",      "--flip",       "h",
            "--size",      "256",        "--colorize",     "target",  "--instrument", "Lunt 60",
            "--observer",  "A. Person",  "--site",         "Backyard"};
        options.insert(options.end(), more.begin(), more.end());
        // The namespace is needed because this method hides the free function of the same name. A
        // failing ASSERT_EQ leaves only this method; the test that called it goes on.
        const CommandRun run = pyrelume::compose(folder.path(), options);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // The suffix goes between the result's name and the frame's stem: "Colorization" with "-16-"
    // and ".png" gives Colorization-16-, the stem, then .png.
    fs::path result(const std::string& name, const std::string& suffix,
                    const std::string& extension) const {
        return folder / "processed" / (name + suffix + file.stem().string() + extension);
    }
};

// Lets unique_ptr close the file on every way out of a test. The closing status is dropped, since
// the files are only read.
struct FitsCloser {
    void operator()(fitsfile* fits) const {
        int status = 0;
        fits_close_file(fits, &status);
    }
};
using Fits = std::unique_ptr<fitsfile, FitsCloser>;

Fits openFits(const fs::path& path) {
    fitsfile* fits = nullptr;
    int status = 0;
    // Takes the path literally. The ordinary CFITSIO open call would parse it for its extended
    // file name syntax.
    fits_open_diskfile(&fits, path.c_str(), READONLY, &status);
    EXPECT_EQ(status, 0) << path;
    return Fits(fits);
}

// A key that cannot be read gives "(missing)" instead of a test failure, so tests can also assert
// that a key is absent.
std::string keyText(fitsfile* fits, const char* key) {
    char value[FLEN_VALUE] = {};
    int status = 0;
    fits_read_key_str(fits, key, value, nullptr, &status);
    return status == 0 ? value : "(missing)";
}

// Unlike keyText this expects the key to exist: a missing one is recorded as a failure, and the
// test continues with the returned value.
double keyNumber(fitsfile* fits, const char* key) {
    double value = 0;
    int status = 0;
    fits_read_key_dbl(fits, key, &value, nullptr, &status);
    EXPECT_EQ(status, 0) << key;
    return value;
}

// The values of one plane's file row `row` (0: the first the file holds), as 16-bit levels.
std::vector<double> fitsRow(fitsfile* fits, int width, int height, int plane, int row,
                            double scale) {
    std::vector<double> values(static_cast<std::size_t>(width));
    int status = 0;
    // CFITSIO counts pixels from 1, through all rows of one plane before the next. Plane 2, row
    // 100 of a 256 x 256 picture starts at (2 x 256 + 100) x 256 + 1 = 156673. The cast comes
    // first so the whole product is computed in 64 bits.
    const LONGLONG first = (static_cast<LONGLONG>(plane) * height + row) * width + 1;
    // Reading as TDOUBLE applies BZERO and BSCALE, so 16-bit files already give levels from 0 to
    // 65535 here.
    fits_read_img(fits, TDOUBLE, first, width, nullptr, values.data(), nullptr, &status);
    EXPECT_EQ(status, 0);
    for (double& value : values) {
        value *= scale;
    }
    return values;
}

// The facts a text format tells, in the words of the FITS header of the same picture.
std::map<std::string, std::string> expectedFactTexts() {
    // The turn is P less the camera angle of 30 that StampedFrame passes. The centre is 128.50
    // because FITS counts pixels from 1, so the middle of 256 pixels is (1 + 256) / 2. The radius
    // is 256 / 2.6 = 98.46. These are compared as text, so the number of decimals counts as well.
    const SunOrientation sun = *sunOrientation(captureTimeFromUserText(kStamp)->time);
    char p[32], rotation[32];
    std::snprintf(p, sizeof p, "%.4f", sun.p);
    std::snprintf(rotation, sizeof rotation, "%.4f", sun.p - 30);
    return {{"DATE-OBS", "2024-08-05T09:40:30.000"},
            {"SOLAR_P", p},
            {"CENTER_X", "128.50"},
            {"CENTER_Y", "128.50"},
            {"SOLAR_R", "98.46"},
            {"ROTATION", rotation},
            {"FLIP", "h"},
            {"INSTRUME", "Lunt 60"},
            {"OBSERVER", "A. Person"},
            {"OBSERVAT", "Backyard"}};
}

// Turned north up and cropped, a result's FITS header says when the frame was taken, how the
// Sun and the frame were turned, where the disk lies and who took it; its first row is the
// picture's bottom, so a FITS viewer shows it as the PNG of the same picture. The program reads
// it back upright, and its capture time from DATE-OBS.
TEST(ResultFacts, FitsResultsTellTheirFactsAndStoreThePictureBottomUp) {
    struct Case {
        const char* depth;
        int bitpix;
        double toLevels;  // what a stored value is multiplied by to give a 16-bit level
    };
    // The 16-bit PNG made with the same options is the reference for both depths; float files hold
    // 0 to 1 and are scaled by 65535 to match it.
    for (const Case& c : {Case{"16", SHORT_IMG, 1}, Case{"32", FLOAT_IMG, 65535}}) {
        StampedFrame frame;
        frame.compose({"--format", "fits", "--depth", c.depth});
        frame.compose({"--format", "png", "--depth", "16"});
        const SunOrientation sun = *sunOrientation(captureTimeFromUserText(kStamp)->time);
        for (const auto& [name, planes] : {std::pair{"BlendedVersion", 1}, {"Colorization", 3}}) {
            SCOPED_TRACE(std::string(c.depth) + " " + name);
            const fs::path fitsPath = frame.result(name, "-", ".fits");
            const Fits fits = openFits(fitsPath);
            int bitpix = 0, naxis = 0, status = 0;
            // Zeroed because a picture with two axes leaves the third entry untouched, which is
            // then expected to be 0.
            long axes[3] = {};
            fits_get_img_param(fits.get(), 3, &bitpix, &naxis, axes, &status);
            EXPECT_EQ(bitpix, c.bitpix);
            EXPECT_EQ(naxis, planes == 3 ? 3 : 2);
            EXPECT_EQ(axes[0], 256);
            EXPECT_EQ(axes[1], 256);
            EXPECT_EQ(axes[2], planes == 3 ? 3 : 0);
            // FITS has signed 16-bit integers only, so unsigned levels are stored less 32768:
            // 65535 becomes 32767.
            if (c.bitpix == SHORT_IMG) {
                EXPECT_EQ(keyNumber(fits.get(), "BZERO"), 32768);
            }
            EXPECT_EQ(keyText(fits.get(), "CREATOR"), "Pyrelume");
            EXPECT_EQ(keyText(fits.get(), "ROWORDER"), "BOTTOM-UP");
            EXPECT_EQ(keyText(fits.get(), "TIMESYS"), "UTC");
            for (const auto& [key, text] : expectedFactTexts()) {
                EXPECT_EQ(keyText(fits.get(), key.c_str()), text) << key;
            }
            // These three are not among the text facts, so they are compared as numbers with a
            // small tolerance.
            EXPECT_NEAR(keyNumber(fits.get(), "SOLAR_B0"), sun.b0, 1e-4);
            EXPECT_NEAR(keyNumber(fits.get(), "SOLAR_L0"), sun.l0, 1e-4);
            EXPECT_NEAR(keyNumber(fits.get(), "CAR_ROT"), sun.carringtonRotation, 1e-4);

            const fs::path pngPath = frame.result(name, "-", ".png");
            const Image16 png = decodeSource16(pngPath.string());
            for (int plane = 0; plane < planes; ++plane) {
                // The file's first and last rows and one between. File row 0 must equal PNG row
                // 255, and row 100 PNG row 155, which a picture stored top-down would fail.
                for (const int row : {0, 100, 255}) {
                    const std::vector<double> stored =
                        fitsRow(fits.get(), 256, 256, plane, row, c.toLevels);
                    for (int x = 0; x < 256; x += 5) {
                        // A level divided by 65535 and kept as a 32-bit float comes back within
                        // about 0.004 of a level, so 0.01 allows for rounding but not for a wrong
                        // level.
                        ASSERT_NEAR(stored[static_cast<std::size_t>(x)],
                                    png.sample(x, 255 - row, plane), 0.01)
                            << "plane " << plane << " row " << row << " x " << x;
                    }
                }
            }
            // The program's own reader has to undo both the row order and the scaling, for the
            // comparison covers the whole picture.
            EXPECT_EQ(decodeSource16(fitsPath.string()), png);
            const StepResult<FrameMoment> moment = frameMoment(fitsPath.string(), {});
            ASSERT_TRUE(moment) << moment.failure().reason;
            // The file name holds the same moment, so the time alone would not show where it was
            // read; the source must be the header.
            EXPECT_EQ(moment->utc.source, CaptureTimeSource::FitsHeader);
            EXPECT_EQ(moment->utc.time, captureTimeFromUserText(kStamp)->time);
        }
        // The frame as taken tells when and by whom; it was neither turned nor cropped.
        const Fits source = openFits(frame.result("Image-8BitHigh", "-", ".fits"));
        const std::map<std::string, std::string> expected = expectedFactTexts();
        for (const char* key : {"DATE-OBS", "SOLAR_P", "INSTRUME", "OBSERVER", "OBSERVAT"}) {
            EXPECT_EQ(keyText(source.get(), key), expected.at(key)) << c.depth << " " << key;
        }
        for (const char* key : {"ROTATION", "FLIP", "CENTER_X"}) {
            EXPECT_EQ(keyText(source.get(), key), "(missing)") << c.depth << " " << key;
        }
    }
}

std::map<std::string, std::string> pngTexts(const fs::path& path) {
    std::map<std::string, std::string> texts;
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value. Reading is then skipped
    // and the map is returned as it stands, after the clean-up below.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Reads only up to the picture data, so the text chunks have to stand before it to be
        // found.
        png_read_info(png, info);
        png_textp text = nullptr;
        const int count = png_get_text(png, info, &text, nullptr);
        for (int i = 0; i < count; ++i) {
            texts[text[i].key] = text[i].text;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return texts;
}

std::map<std::string, std::string> tiffTags(const fs::path& path) {
    std::map<std::string, std::string> tags;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    for (const auto& [tag, name] : {std::pair{TIFFTAG_IMAGEDESCRIPTION, "ImageDescription"},
                                    {TIFFTAG_DATETIME, "DateTime"},
                                    {TIFFTAG_SOFTWARE, "Software"}}) {
        char* text = nullptr;
        // A tag that is not set is left out of the map, so an empty map means that none of the
        // three is there. The text belongs to the open file and is copied before TIFFClose.
        if (TIFFGetField(tif, tag, &text) == 1) {
            tags[name] = text;
        }
    }
    TIFFClose(tif);
    return tags;
}

// A PNG's text chunks and a TIFF's tags tell what the FITS header tells; results of a run that
// asks for nothing of the kind tell nothing, as the window's saves.
TEST(ResultFacts, PngAndTiffResultsTellTheSameFactsWhenTheRunAsksForThem) {
    std::string description;
    for (const auto& [key, text] : expectedFactTexts()) {
        description += key + "=" + text + "\n";
    }
    StampedFrame frame;
    // The suffixes keep the two PNG results from overwriting each other, as they would otherwise
    // share one name.
    frame.compose({"--format", "png", "--depth", "16", "--suffix", "-16-"});
    frame.compose({"--format", "png", "--suffix", "-8-"});
    frame.compose({"--format", "tif", "--depth", "16"});
    for (const char* suffix : {"-16-", "-8-"}) {
        const std::map<std::string, std::string> texts =
            pngTexts(frame.result("Colorization", suffix, ".png"));
        EXPECT_EQ(texts.at("Software"), "Pyrelume") << suffix;
        for (const auto& [key, text] : expectedFactTexts()) {
            EXPECT_EQ(texts.at(key), text) << suffix << " " << key;
        }
    }
    const std::map<std::string, std::string> tags =
        tiffTags(frame.result("Colorization", "-", ".tif"));
    EXPECT_EQ(tags.at("Software"), "Pyrelume");
    // TIFF prescribes this form, with colons in the date and neither fractions nor a time zone.
    EXPECT_EQ(tags.at("DateTime"), "2024:08:05 09:40:30");
    for (const auto& [key, text] : expectedFactTexts()) {
        // The line break is part of the search, so a value must match to its end: FLIP=h would
        // otherwise be found in a longer value as well.
        EXPECT_NE(tags.at("ImageDescription").find(key + "=" + text + "\n"), std::string::npos)
            << key << " in " << tags.at("ImageDescription");
    }

    // Neither a turn nor an observer is asked for here. The frame's name still tells the time, but
    // that alone must not bring in any facts.
    for (const char* format : {"png", "tif"}) {
        ASSERT_EQ(pyrelume::compose(frame.folder.path(), {frame.file.string(), "--format", format,
                                                          "--depth", "16", "--suffix", "-plain-"})
                      .status,
                  0);
    }
    // Empty means that even the Software entry is absent.
    EXPECT_TRUE(pngTexts(frame.result("BlendedVersion", "-plain-", ".png")).empty());
    EXPECT_TRUE(tiffTags(frame.result("BlendedVersion", "-plain-", ".tif")).empty());
}

// Who took the frames, with what and where, is taken from pyrelume.ini when not given, and
// refused there as on the command line when a FITS header could not hold it.
TEST(ResultFacts, TheObservationComesFromTheSettingsFileAndIsCheckedThere) {
    StampedFrame frame;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before compose reads it.
    std::ofstream(frame.folder / "pyrelume.ini") << "[Controls]\nObserver=B. Stored\n";
    ASSERT_EQ(pyrelume::compose(frame.folder.path(),
                                {frame.file.string(), "--format", "fits", "--depth", "16"})
                  .status,
              0);
    // The handle returned by openFits lives until the whole expression has been evaluated, and
    // keyText returns a copy, so nothing refers to the closed file.
    EXPECT_EQ(keyText(openFits(frame.result("BlendedVersion", "-", ".fits")).get(), "OBSERVER"),
              "B. Stored");

    // Opening the stream again truncates the file, so the stored observer is gone and the site
    // alone can cause the refusal. The two escapes are one letter in UTF-8, beyond what a FITS
    // header text may hold.
    std::ofstream(frame.folder / "pyrelume.ini") << "[Controls]\nSite=M\xc3\xbcnchen\n";
    const CommandRun refused = pyrelume::compose(
        frame.folder.path(),
        {frame.file.string(), "--format", "fits", "--depth", "16", "--suffix", "-refused-"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("beyond printable ASCII"), std::string::npos) << refused.err;
    // The suffix is new to this run, so the earlier result cannot be mistaken for its output.
    EXPECT_FALSE(fs::exists(frame.result("BlendedVersion", "-refused-", ".fits")));
}

}  // namespace
}  // namespace pyrelume
