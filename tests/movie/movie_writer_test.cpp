/*
 * Writes short movies with MovieWriter, reads them back with readMovie and compares the pictures,
 * sizes, rates and file names with what was given. The frames are synthetic suns, coloured through
 * a 256-entry strip that also serves as the GIF palette. A writer is built for a path and size,
 * takes frames through add() and puts the movie in place with finish(); the tests hold it to that
 * order. Others cover refused settings, the folder's contents before and after, and leftovers of
 * ended runs. Most work in a TempFolder of their own, so that its list of names can be compared as
 * a whole.
 */
#include "movie/movie_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "movie_reader.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

using fixtures::readMovie;
using fixtures::readText;
using fixtures::TempFolder;
using fixtures::writeText;

// A colourised H-alpha strip as the program makes one: dark red through orange to pale yellow.
const std::vector<Color32>& hydrogenAlphaStrip() {
    // Built once, at the first call, and then shared by reference. The index is the grey level,
    // and 256 entries is also the most a GIF palette may have.
    static const std::vector<Color32> strip = [] {
        std::vector<Color32> colours;
        for (int level = 0; level < 256; ++level) {
            const double t = level / 255.0;
            const auto channel = [](double value) {
                // The clamp matters for red, whose curve reaches 1.3 at the bright end; 255 times
                // that would not fit the byte.
                return static_cast<std::uint8_t>(std::lround(255 * std::clamp(value, 0.0, 1.0)));
            };
            colours.push_back(color32(0xFF, channel(1.3 * std::pow(t, 0.7)),
                                      channel(std::pow(t, 1.6)), channel(std::pow(t, 3.5))));
        }
        return colours;
    }();
    return strip;
}

Bitmap32 colourised(const Bitmap32& gray) {
    Bitmap32 coloured(gray.width(), gray.height());
    for (int y = 0; y < gray.height(); ++y) {
        const Color32* source = gray.row(y);
        Color32* target = coloured.row(y);
        for (int x = 0; x < gray.width(); ++x) {
            // The source is grey, so any of its channels gives the level; blue is simply the one
            // read.
            target[x] = hydrogenAlphaStrip()[blueOf(source[x])];
        }
    }
    return coloured;
}

// Frame `index` of a night: a limb-darkened disk with a little noise whose faint prominences
// rise slowly from frame to frame, moved `drift` pixels a frame to the right so that each frame
// differs clearly from its neighbours (0: aligned frames, as a movie is made of).
Bitmap32 grayNightFrame(int width, int height, int index, double drift) {
    // The radius follows the shorter side, so the disk fits at any shape. At 161 x 97 with drift 6
    // it is about 37 pixels, and frame 4 is centred near x = 104.5, which keeps the disk inside
    // the picture.
    return fixtures::syntheticSunImage({.width = width,
                                        .height = height,
                                        .centreX = width / 2.0 + drift * index,
                                        .centreY = height / 2.0,
                                        .radius = 0.38 * std::min(width, height),
                                        .seed = 1 + 3u * index,  // prominences keep their angles
                                        .prominenceHeight = 0.12 + 0.002 * index,
                                        .seeingSigma = 1.0,
                                        .noise = 0.004});
}

// The pixels depend on the arguments alone, so a test can make a frame a second time to compare it
// instead of keeping it.
Bitmap32 nightFrame(int width, int height, int index, double drift) {
    return colourised(grayNightFrame(width, height, index, drift));
}

// Over the red, green and blue of the given frame's area; a decoded picture may be larger.
double psnr(const Bitmap32& given, const Bitmap32& decoded) {
    // Gives the peak signal-to-noise ratio in decibels; higher is closer. The limit of 38 used
    // below allows a mean square error of about 10.3, roughly 3.2 levels a channel. The decoded
    // picture must be at least as large as the given one, since it is read at the same
    // coordinates.
    double squares = 0;
    for (int y = 0; y < given.height(); ++y) {
        for (int x = 0; x < given.width(); ++x) {
            const Color32 a = given.pixel(x, y);
            const Color32 b = decoded.pixel(x, y);
            for (int shift : {16, 8, 0}) {
                // Both bytes become int before the subtraction, as an unsigned difference below
                // zero would wrap to a huge number.
                const double difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                squares += difference * difference;
            }
        }
    }
    const double meanSquare = squares / (3.0 * static_cast<double>(given.pixelCount()));
    // Equal pictures have no error to divide by; infinity passes any lower limit and loses to any
    // real value in a minimum.
    return meanSquare == 0 ? std::numeric_limits<double>::infinity()
                           : 10 * std::log10(255.0 * 255.0 / meanSquare);
}

// Takes bare names, hidden files and subfolders included, so a temporary left behind shows up. The
// set makes the order of the directory listing irrelevant.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(MovieFormat, FollowsTheExtensionInAnyCase) {
    // Only the last extension of the file name itself counts: "night.gif.txt" is no GIF, a dot in
    // a folder's name does not help, and a bare "mp4" has no extension at all.
    const struct {
        const char* name;
        std::optional<MovieFormat> format;
    } cases[] = {
        {"night.mp4", MovieFormat::Mp4},    {"/a/b/NIGHT.MP4", MovieFormat::Mp4},
        {"night.WebM", MovieFormat::WebM},  {"night.gif", MovieFormat::Gif},
        {"night.Gif", MovieFormat::Gif},    {"night.avi", std::nullopt},
        {"night.gif.txt", std::nullopt},    {"mp4", std::nullopt},
        {"folder.mp4/night", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(movieFormatOf(c.name), c.format) << c.name;
    }
}

// Each format's frames come back in order, in their number, size and rate, and looking as they
// were given: within 38 dB for the 4:2:0 codecs, exactly for a GIF of the colours' own palette.
TEST(MovieWriter, FramesComeBackAsTheyWereGiven) {
    // The odd sizes try the half-resolution colour planes of 4:2:0, which do not divide evenly,
    // and 2.5 is a rate that is not a whole number. For H.264, 161 x 97 is read back as 162 x 98.
    const struct {
        const char* name;
        int width;
        int height;
        double fps;
        int decodedWidth;  // H.264 repeats an odd side's last column or row
        int decodedHeight;
    } cases[] = {
        {"even.mp4", 256, 192, 10, 256, 192},  {"odd.mp4", 161, 97, 2.5, 162, 98},
        {"even.webm", 256, 192, 25, 256, 192}, {"odd.webm", 161, 97, 2.5, 161, 97},
        {"even.gif", 256, 192, 10, 256, 192},  {"odd.gif", 161, 97, 2.5, 161, 97},
    };
    constexpr int kFrames = 5;
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / c.name;
        const bool gif = movieFormatOf(path) == MovieFormat::Gif;
        // A GIF gets the very strip the frames are coloured with, so each of their colours has its
        // own entry and the exact comparison below can hold. The other formats get no palette.
        MovieWriter writer(
            path, c.width, c.height,
            {.fps = c.fps, .palette = gif ? hydrogenAlphaStrip() : std::vector<Color32>{}});
        for (int index = 0; index < kFrames; ++index) {
            // Moving 6 pixels a frame makes neighbours differ clearly, so frames lost, doubled or
            // out of order fail the comparison.
            writer.add(nightFrame(c.width, c.height, index, 6));
        }
        writer.finish();
        EXPECT_EQ(writer.framesWritten(), kFrames);

        int index = 0;
        const fixtures::MovieFacts facts = readMovie(path, [&](const Bitmap32& decoded) {
            // The callback runs once a decoded frame, in order, and index follows it. As it has
            // already moved on here, the messages below print index - 1.
            const Bitmap32 given = nightFrame(c.width, c.height, index++, 6);
            if (gif) {
                EXPECT_EQ(decoded, given) << "frame " << index - 1;
            } else {
                EXPECT_GE(psnr(given, decoded), 38.0) << "frame " << index - 1;
            }
        });
        // Catches a movie that is too short, whose missing frames the callback would never have
        // compared.
        EXPECT_EQ(facts.frames, kFrames);
        EXPECT_EQ(facts.width, c.decodedWidth);
        EXPECT_EQ(facts.height, c.decodedHeight);
        EXPECT_NEAR(facts.fps, c.fps, 1e-6);
    }
}

// A GIF shows each colour by its palette entry, a colour the palette lacks by its nearest entry,
// and loops forever.
TEST(MovieWriter, GifMapsColoursToTheirPaletteAndLoops) {
    const std::vector<Color32> threeColours = {0xFF000000u, 0xFFFF0000u, 0xFFFFFFFFu};
    // Nearness is over red, green and blue. 0x301010 is 48, 16 and 16 away from black but 207 away
    // from red in one channel alone. With no palette the entries are greys, and for 100, 50, 0 the
    // closest is their mean, 50, or 0x32.
    const struct {
        const char* name;
        std::vector<Color32> palette;
        Color32 given;
        Color32 shown;
    } cases[] = {
        {"in the palette", threeColours, 0xFFFF0000u, 0xFFFF0000u},
        {"alpha ignored", threeColours, 0x00FF0000u, 0xFFFF0000u},
        {"near red", threeColours, 0xFFF00A0Au, 0xFFFF0000u},
        {"near white", threeColours, 0xFFC8C8C8u, 0xFFFFFFFFu},
        {"near black", threeColours, 0xFF301010u, 0xFF000000u},
        {"a palette without alpha", {0x00000000u, 0x00FF0000u}, 0xFFFF0000u, 0xFFFF0000u},
        {"a grey of the default ramp", {}, 0xFF4D4D4Du, 0xFF4D4D4Du},
        {"a colour by its nearest grey", {}, 0xFF643200u, 0xFF323232u},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / "colours.gif";
        MovieWriter writer(path, 3, 2, {.palette = c.palette});
        // The last pixel is the first of the palette, so that the frame is never all one colour.
        Bitmap32 frame(3, 2, c.given);
        frame.setPixel(2, 1, c.palette.empty() ? 0xFF000000u : c.palette.front());
        writer.add(frame);
        writer.finish();
        Bitmap32 expected(3, 2, c.shown);
        // The picture comes back opaque even where the palette's own entries have alpha 0, so the
        // expected corner needs its alpha set.
        expected.setPixel(2, 1, withAlpha(frame.pixel(2, 1), 0xFF));
        readMovie(path, [&](const Bitmap32& decoded) { EXPECT_EQ(decoded, expected); });

        const std::string bytes = readText(path);
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end: 11 characters and 4 bytes make 15. The last two bytes are the loop count, where 0
        // means without end.
        const std::string foreverLoop = std::string("NETSCAPE2.0\x03\x01\x00\x00", 15);
        EXPECT_NE(bytes.find(foreverLoop), std::string::npos);
    }
}

// What cannot be made is refused with its reason before anything is written.
TEST(MovieWriter, RefusesWhatCannotBeMadeAndLeavesNothing) {
    // Each row breaks one rule and names a piece of the message that must explain it. The limits
    // depend on the format: 52 is refused for H.264 and 64 for VP9, and 60 frames a second for a
    // GIF.
    const struct {
        const char* name;
        std::string file;
        int width;
        int height;
        double fps;
        int quality;
        std::size_t colours;
        const char* reason;
    } cases[] = {
        {"unknown extension", "night.avi", 64, 48, 10, 0, 0, ".mp4, .webm, .gif"},
        {"missing folder", "missing/night.mp4", 64, 48, 10, 0, 0, "does not exist"},
        {"a file as folder", "plain.txt/night.mp4", 64, 48, 10, 0, 0, "is not a folder"},
        {"a folder as movie", "taken.webm", 64, 48, 10, 0, 0, "a folder has that name"},
        {"unwritable folder", "/proc/night.mp4", 64, 48, 10, 0, 0, "not writable"},
        {"no width", "night.mp4", 0, 48, 10, 0, 0, "each side must be 1 to"},
        {"absurd height", "night.webm", 64, 1 << 30, 10, 0, 0, "each side must be 1 to"},
        {"no frame rate", "night.mp4", 64, 48, 0, 0, 0, "frame rate"},
        {"frame rate not a number", "night.webm", 64, 48, std::nan(""), 0, 0, "frame rate"},
        {"frame rate too high", "night.mp4", 64, 48, 121, 0, 0, "frame rate"},
        {"too fast for a GIF", "night.gif", 64, 48, 60, 0, 0, "frame rate"},
        {"negative quality", "night.mp4", 64, 48, 10, -1, 0, "quality"},
        {"quality beyond H.264's", "night.mp4", 64, 48, 10, 52, 0, "quality"},
        {"quality beyond VP9's", "night.webm", 64, 48, 10, 64, 0, "quality"},
        {"quality for a GIF", "night.gif", 64, 48, 10, 20, 0,
         "a gif keeps its palette's colours exactly, so it has no quality to choose: it takes "
         "only 0, the default, not 20"},
        {"too many colours", "night.gif", 64, 48, 10, 0, 257, "at most 256 colours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // These two stand in the way of the rows that use a file as a folder and a folder as the
        // movie.
        writeText(folder / "plain.txt", "kept");
        std::filesystem::create_directory(folder / "taken.webm");
        // Taken before the writer exists, so a temporary file made ahead of a refusal would be
        // noticed.
        const std::set<std::string> before = namesIn(folder.path());
        const std::filesystem::path path =
            c.file.starts_with("/") ? std::filesystem::path(c.file) : folder / c.file;

        try {
            // The constructor itself must throw; no row gets as far as add() or finish().
            MovieWriter writer(path, c.width, c.height,
                               {.fps = c.fps,
                                .quality = c.quality,
                                .palette = std::vector<Color32>(c.colours, 0xFF000000u)});
            ADD_FAILURE() << "no error";
        } catch (const MovieError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            // The message must also name the movie's path, not just the reason.
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(namesIn(folder.path()), before);
        EXPECT_EQ(readText(folder / "plain.txt"), "kept");
    }
}

// movieProblem answers with nothing when a movie can be made at the path and with a problem
// otherwise. Asking must leave the folder empty, whatever the answer.
TEST(MovieWriter, AsksAboutAPathBeforeAnyFrameIsMade) {
    TempFolder folder;
    EXPECT_EQ(movieProblem(folder / "night.mp4"), std::nullopt);
    EXPECT_EQ(movieProblem(folder / "night.WEBM"), std::nullopt);
    EXPECT_EQ(movieProblem(folder / "night.gif"), std::nullopt);
    EXPECT_NE(movieProblem(folder / "night.mkv"), std::nullopt);
    EXPECT_NE(movieProblem(folder / "missing" / "night.mp4"), std::nullopt);
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(MovieWriter, RefusesAFrameOfAnotherSizeAndGoesOn) {
    TempFolder folder;
    MovieWriter writer(folder / "night.mp4", 64, 48, {});
    // 48 x 64 has as many pixels as 64 x 48, so a check of the pixel count alone would let it
    // through.
    EXPECT_THROW(writer.add(Bitmap32(48, 64)), MovieError);
    EXPECT_THROW(writer.add(Bitmap32()), MovieError);
    writer.add(nightFrame(64, 48, 0, 0));
    writer.finish();
    // The two refused frames are not counted, and they leave the writer usable.
    EXPECT_EQ(writer.framesWritten(), 1);
    EXPECT_EQ(readMovie(folder / "night.mp4", [](const Bitmap32&) {}).frames, 1);
}

// Until finish() an existing file keeps its bytes, the movie is under a hidden name only, and a
// writer given up removes that; finish() replaces the file with the whole movie.
TEST(MovieWriter, ReplacesAFileOnlyWithAFinishedMovie) {
    for (const char* name : {"night.mp4", "night.webm", "night.gif"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::filesystem::path path = folder / name;
        writeText(path, "an older movie");
        {
            // Goes out of scope without finish(), which is how a writer is given up; its
            // destructor has to remove the hidden file.
            MovieWriter unfinished(path, 32, 32, {});
            unfinished.add(nightFrame(32, 32, 0, 0));
            unfinished.add(nightFrame(32, 32, 1, 0));
            // The two names are the older movie and the hidden file being written.
            EXPECT_EQ(namesIn(folder.path()).size(), 2u);
            EXPECT_EQ(readText(path), "an older movie");
        }
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{name});
        EXPECT_EQ(readText(path), "an older movie");

        MovieWriter writer(path, 32, 32, {});
        // The refusal must not end the writer, as the same one takes three frames and finishes
        // below.
        EXPECT_THROW(writer.finish(), MovieError);  // a movie without frames
        for (int index = 0; index < 3; ++index) {
            writer.add(nightFrame(32, 32, index, 0));
        }
        EXPECT_EQ(readText(path), "an older movie");
        writer.finish();
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{name});
        EXPECT_EQ(readMovie(path, [](const Bitmap32&) {}).frames, 3);
        // Once finished, a writer accepts neither another frame nor a second finish().
        EXPECT_THROW(writer.add(nightFrame(32, 32, 3, 0)), MovieError);
        EXPECT_THROW(writer.finish(), MovieError);
    }
}

// A run ended by SIGKILL during its encoding leaves its hidden half movie; the next writer of
// that movie removes it, and never the temporaries of a run still going or files of other names.
TEST(MovieWriter, RemovesTheHalfMoviesOfRunsThatHaveEnded) {
    // Makes a process id that is known to have ended. The child leaves through _exit, so it
    // neither runs the test program's exit handlers nor flushes its copy of the output buffers.
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_GT(ended, 0);
    // Until it is waited for, an ended child stays in the process table and its id still counts as
    // existing.
    waitpid(ended, nullptr, 0);
    // The parent of the test program serves as a run still going, with an id other than the
    // writer's own.
    const std::string dead = std::to_string(ended), live = std::to_string(getppid());
    TempFolder folder;
    const std::string leftovers[] = {".night.gif." + dead + "-2.tmp",
                                     ".night.gif." + dead + "-0.tmp"};
    // Each name misses the pattern in one respect: a process still alive, another movie, a counter
    // that is no number, no counter at all, and no leading dot.
    const std::string kept[] = {".night.gif." + live + "-2.tmp", ".night.mp4." + dead + "-0.tmp",
                                ".night.gif." + dead + "-x.tmp", ".night.gif." + dead + ".tmp",
                                "night.gif." + dead + "-2.tmp"};
    // The arrays differ in length and so in type; spans let one loop create the files of both.
    for (const std::span<const std::string> names :
         {std::span<const std::string>(leftovers), std::span<const std::string>(kept)}) {
        for (const std::string& name : names) {
            writeText(folder / name, "half a movie");
        }
    }
    MovieWriter writer(folder / "night.gif", 32, 32, {});
    writer.add(nightFrame(32, 32, 0, 0));
    writer.finish();
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert("night.gif");
    EXPECT_EQ(namesIn(folder.path()), expected);
}

// The default quality's promise: a night of 40 aligned full-disk frames at 1024 x 1024 fits in
// a megabyte, and every frame decodes within 38 dB of the one given.
TEST(MovieWriter, DefaultQualityKeepsANightSmallAndFaithful) {
    constexpr int kSide = 1024;
    constexpr int kFrames = 40;
    // The grey frames are made once and used for both formats; colouring happens again at each
    // use, so no second set of 40 large pictures is held.
    std::vector<Bitmap32> grayFrames;
    for (int index = 0; index < kFrames; ++index) {
        // Drift 0 keeps the disk in place, since the promise is for aligned frames.
        grayFrames.push_back(grayNightFrame(kSide, kSide, index, 0));
    }
    TempFolder folder;
    for (const char* name : {"night.mp4", "night.webm"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder / name;
        MovieWriter writer(path, kSide, kSide, {});
        for (const Bitmap32& gray : grayFrames) {
            writer.add(colourised(gray));
        }
        writer.finish();
        const auto bytes = std::filesystem::file_size(path);
        // Over 40 frames this leaves about 25,000 bytes a frame.
        EXPECT_LE(bytes, 1'000'000u);

        int index = 0;
        // Starts at infinity so that the first frame sets it. With no decoded frames it would stay
        // there and pass, which is why the count is checked as well.
        double worst = std::numeric_limits<double>::infinity();
        readMovie(path, [&](const Bitmap32& decoded) {
            worst = std::min(worst, psnr(colourised(grayFrames[index++]), decoded));
        });
        EXPECT_EQ(index, kFrames);
        EXPECT_GE(worst, 38.0);
        // Puts the measured size and quality into the test report, so that they can be read even
        // when the limits hold.
        RecordProperty(std::string(name) + " bytes", std::to_string(bytes));
        RecordProperty(std::string(name) + " worst dB", std::to_string(worst));
    }
}

}  // namespace
}  // namespace pyrelume
