#include "night_window.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/compose.h"
#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "main_window.h"
#include "night_frame_list.h"
#include "pipeline/setting_declarations.h"
#include "scripted_dialogs_host.h"
#include "seeing_video.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Frames of a night named by the minute they were taken, the disk wandering a little; the
// first taken `first` minutes after 09:40.
void writeNight(const fs::path& folder, int frames, int first = 0) {
    for (int i = first; i < first + frames; ++i) {
        const fixtures::SunScene scene{.width = 200,
                                       .height = 180,
                                       .centreX = 100.0 + 3 * i,
                                       .centreY = 90.0 - 2 * i,
                                       .radius = 60,
                                       .seed = static_cast<unsigned>(2 + i)};
        char name[64];
        std::snprintf(name, sizeof name, "Sun_2024-08-05T09:%02d:00Z.tif", 40 + i);
        fixtures::writeGrayTiff(folder / name, scene.width, scene.height, 16,
                                fixtures::syntheticSun(scene));
    }
}

// A grey strip, so colouring has a palette to read.
void writePalette(const fs::path& home) {
    Bitmap32 strip(2, 256);
    for (int level = 0; level < 256; ++level) {
        const auto grey = static_cast<std::uint8_t>(level);
        for (int x = 0; x < 2; ++x) {
            strip.setPixel(x, 255 - level, color32(255, grey, 255 - grey, grey / 2));
        }
    }
    fixtures::writeBytes(home / "HalphaPaletteBright.bmp", encodeBmp(strip));
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The files a run left beside its frames, records and all, by name.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class NightWindowTest : public ::testing::Test {
protected:
    NightWindowTest() {
        writePalette(home.path());
        fs::create_directory(frames);
    }

    NightDesktop scriptedDesktop() {
        return {.chooseFolder = [this](QWidget*) { return std::optional(frames); },
                .chooseFiles = [](QWidget*) { return std::vector<std::string>(); },
                .open = [this](const fs::path& path) { opened.push_back(path); }};
    }

    template <typename Control>
    Control& control(NightWindow& window, const char* name) {
        auto* found = window.findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    void choose(NightWindow& window, const char* name, const char* word) {
        auto& combo = control<QComboBox>(window, name);
        const int index = combo.findText(word);
        ASSERT_GE(index, 0) << name << " has no " << word;
        combo.setCurrentIndex(index);
    }

    // Runs the window's night to its end, as a person would press Start and wait.
    void runToTheEnd(NightWindow& window) {
        QSignalSpy ended(&window, &NightWindow::runEnded);
        ASSERT_TRUE(window.start()) << window.message().toStdString();
        ASSERT_TRUE(ended.wait(300000)) << "the night never ended";
    }

    fixtures::TempFolder home;
    fs::path frames = home / "night";
    std::vector<fs::path> opened;
};

struct SameAsCompose {
    const char* name;
    std::vector<std::pair<const char*, const char*>> choices;  // combo, word
    std::vector<std::pair<const char*, QString>> typed;        // edit, text
    bool northUp;
    bool annotate;
    std::vector<std::string> composeOptions;
    bool sharpen = false;
};

// The window's night and compose, given the same settings, write the same files byte for byte,
// the movie included: the two front ends run one pipeline.
TEST_F(NightWindowTest, MakesWhatComposeMakesWithTheSameSettings) {
    const SameAsCompose cases[] = {
        {"seamless 16-bit coloured, north up, annotated, into a movie",
         {{"composite", "seamless"},
          {"format", "png"},
          {"depth", "16 bits"},
          {"colorize", "both"},
          {"flip", "h"}},
         {{"crop", "1.5"}, {"size", "256"}, {"animate", "night.gif"}},
         true,
         true,
         {"--composite", "seamless", "--format", "png", "--depth", "16", "--colorize", "both",
          "--flip", "h", "--crop", "1.5", "--size", "256", "--north-up", "--annotate", "--fps",
          "10"}},
        {"pasted, jpg and png, uncoloured, no movie",
         {{"composite", "paste"},
          {"format", "jpg+png"},
          {"depth", "8 bits"},
          {"colorize", "none"},
          {"flip", "none"}},
         {{"crop", ""}, {"size", ""}, {"animate", ""}},
         false,
         false,
         {"--composite", "paste", "--format", "jpg+png"}},
        {"32-bit floats as FITS",
         {{"composite", "seamless"},
          {"format", "fits"},
          {"depth", "32-bit floats"},
          {"colorize", "target"},
          {"flip", "v"}},
         {{"crop", ""}, {"size", ""}, {"animate", ""}, {"lr", "1.5:5"}, {"unsharp", "2:0.5"}},
         false,
         false,
         {"--composite", "seamless", "--format", "fits", "--depth", "32", "--colorize", "target",
          "--flip", "v", "--lr", "1.5:5", "--unsharp", "2:0.5"},
         true},
    };
    for (const SameAsCompose& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::TempFolder composeFolder;
        writeNight(composeFolder.path(), 3);
        fs::remove_all(frames);
        fs::create_directory(frames);
        writeNight(frames, 3);

        NightWindow window(home.path(), scriptedDesktop());
        window.takeFolder(frames);
        for (const auto& [name, word] : c.choices) {
            choose(window, name, word);
        }
        for (const auto& [name, text] : c.typed) {
            control<QLineEdit>(window, name).setText(text);
        }
        control<QCheckBox>(window, "north-up").setChecked(c.northUp);
        control<QCheckBox>(window, "annotate").setChecked(c.annotate);
        control<QCheckBox>(window, "sharpen").setChecked(c.sharpen);
        runToTheEnd(window);

        std::vector<std::string> arguments;
        for (const fs::path& file : fs::directory_iterator(composeFolder.path())) {
            arguments.push_back(file.string());
        }
        arguments.insert(arguments.end(), c.composeOptions.begin(), c.composeOptions.end());
        const bool movie = !control<QLineEdit>(window, "animate").text().isEmpty();
        if (movie) {
            fs::create_directories(composeFolder / "processed");
            arguments.push_back("--animate");
            arguments.push_back((composeFolder / "processed" / "night.gif").string());
        }
        std::ostringstream out, err;
        ASSERT_EQ(composeCommand(arguments, home.path(), false, out, err), 0) << err.str();

        const std::set<std::string> made = namesIn(composeFolder / "processed");
        ASSERT_EQ(namesIn(frames / "processed"), made);
        EXPECT_EQ(made.count("night.gif"), movie ? 1u : 0u);
        for (const std::string& name : made) {
            // A record notes the settings line of the front end that made the results.
            if (name.starts_with(".")) {
                continue;
            }
            std::string ours = contents(frames / "processed" / name);
            // The movie's table names each frame's file, in its own folder.
            if (name.ends_with(".csv")) {
                const std::string from = frames.string() + "/";
                for (std::size_t at = ours.find(from); at != std::string::npos;
                     at = ours.find(from, at)) {
                    ours.replace(at, from.size(), composeFolder.path().string() + "/");
                }
            }
            EXPECT_EQ(ours, contents(composeFolder / "processed" / name)) << name;
        }
        EXPECT_EQ(window.movieFrames().size(), movie ? 3u : 0u);

        // The settings come back in the next window.
        const NightWindow next(home.path(), scriptedDesktop());
        for (const auto& [name, word] : c.choices) {
            EXPECT_EQ(next.findChild<QComboBox*>(name)->currentText().toStdString(), word);
        }
        for (const auto& [name, text] : c.typed) {
            EXPECT_EQ(next.findChild<QLineEdit*>(name)->text(), text);
        }
        EXPECT_EQ(next.findChild<QCheckBox*>("north-up")->isChecked(), c.northUp);
        EXPECT_EQ(next.frameList().topLevelItemCount(), 3);
    }
}

// The form has a control for every setting its declarations place there, named as the
// setting, each starting from what an earlier Night window kept under its former key.
TEST_F(NightWindowTest, ShowsEverySettingItsFormDeclares) {
    std::ofstream(home / "pyrelume.ini")
        << "[Night]\nLucyRichardson=1.2:7\nColouring=2\nDepth=1\nMovie=old.gif\nNorthUp=1\n";
    NightWindow window(home.path(), scriptedDesktop());
    for (const Setting& setting : runSettings()) {
        const auto* shown = window.findChild<QWidget*>(QString::fromStdString(setting.name()));
        EXPECT_EQ(shown != nullptr, !setting.nightRow.empty()) << setting.option;
    }
    EXPECT_EQ(control<QLineEdit>(window, "lr").text(), "1.2:7");
    EXPECT_EQ(control<QComboBox>(window, "colorize").currentText(), "target");
    EXPECT_EQ(control<QComboBox>(window, "depth").currentText(), "16 bits");
    EXPECT_EQ(control<QLineEdit>(window, "animate").text(), "old.gif");
    EXPECT_TRUE(control<QCheckBox>(window, "north-up").isChecked());
}

// A frame's record tells its choices, not the front end: results compose made are up to date
// for the window's night with the same settings, and the other way round, whichever of them
// wrote the record, the released program's records included.
TEST_F(NightWindowTest, ResultsAreUpToDateWhicheverFrontEndMadeThem) {
    writeNight(frames, 2);
    const std::vector<std::string> options = {"--composite", "seamless", "--colorize",     "target",
                                              "--format",    "png",      "--skip-existing"};
    const auto composeNight = [&] {
        std::vector<std::string> arguments;
        for (const fs::path& file : fs::directory_iterator(frames)) {
            if (file.extension() == ".tif") {
                arguments.push_back(file.string());
            }
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::ostringstream out, err;
        EXPECT_EQ(composeCommand(arguments, home.path(), false, out, err), 0) << err.str();
        return out.str();
    };
    const auto skippedRows = [](const NightWindow& window) {
        int skipped = 0;
        for (int i = 0; i < window.frameList().topLevelItemCount(); ++i) {
            skipped += window.frameList().topLevelItem(i)->text(3) == "up to date, skipped";
        }
        return skipped;
    };
    NightWindow window(home.path(), scriptedDesktop());
    window.takeFolder(frames);
    choose(window, "composite", "seamless");
    choose(window, "colorize", "target");
    choose(window, "format", "png");
    control<QCheckBox>(window, "skip-existing").setChecked(true);

    composeNight();
    runToTheEnd(window);
    EXPECT_EQ(skippedRows(window), 2) << window.message().toStdString();

    fs::remove_all(frames / "processed");
    control<QCheckBox>(window, "skip-existing").setChecked(false);
    runToTheEnd(window);
    EXPECT_EQ(skippedRows(window), 0);
    EXPECT_NE(composeNight().find("0 of 2 files composed, 0 failed, 2 skipped"), std::string::npos);

    // The settings line the released compose wrote, before the records told choices.
    const std::string released =
        "settings: --camera-bit 14 --bg 5 --intensity bright --denoise --limb auto --blend "
        "--composite seamless --colorize target --palette Bright --format png --depth 8 "
        "--suffix -";
    for (const fs::path& record : fs::directory_iterator(frames / "processed")) {
        if (record.extension() != ".results") {
            continue;
        }
        std::string text = contents(record);
        const auto time = fs::last_write_time(record);
        text.replace(0, text.find(" palette "), released);
        std::ofstream(record, std::ios::trunc) << text;
        fs::last_write_time(record, time);
    }
    control<QCheckBox>(window, "skip-existing").setChecked(true);
    runToTheEnd(window);
    EXPECT_EQ(skippedRows(window), 2) << window.message().toStdString();
}

// Cancelled after its first frame, a night leaves each frame's results whole or absent and no
// scratch behind; started again with skip-existing it goes on where it stopped and ends with
// its movie.
// Until the night keeps its own, its camera angle is the main window's, and it reads local
// times with the main window's UTC offset.
TEST_F(NightWindowTest, TakesTheMainWindowsCameraAngleUtcOffsetAndSharpening) {
    std::ofstream(home / "pyrelume.ini")
        << "[Controls]\nEditCameraAngle=12.5\nEditUtcOffset=2\n"
           "[Sharpen]\nCheckBoxSharpen=1\nEditSharpenLR=1.8:30\nEditSharpenUnsharp=3:0.4\n";
    const fixtures::SunScene scene{64, 64, 32, 32, 20, 1};
    fixtures::writeGrayTiff(frames / "20240805_094030.tif", scene.width, scene.height, 16,
                            fixtures::syntheticSun(scene));
    NightWindow window(home.path(), scriptedDesktop());
    QSignalSpy factsRead(&window, &NightWindow::frameFactsRead);
    window.takeFolder(frames);
    ASSERT_TRUE(factsRead.count() > 0 || factsRead.wait(60000));
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>(window, "camera-angle").value(), 12.5);
    EXPECT_TRUE(control<QCheckBox>(window, "sharpen").isChecked());
    EXPECT_EQ(control<QLineEdit>(window, "lr").text(), "1.8:30");
    EXPECT_EQ(control<QLineEdit>(window, "unsharp").text(), "3:0.4");
    const QTreeWidgetItem* row = control<QTreeWidget>(window, "Frames").topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1).toStdString(), "2024-08-05 07:40:30 UTC");  // the "taken" column
}

TEST_F(NightWindowTest, ACancelledNightLeavesWholeFramesAndResumes) {
    writeNight(frames, 6);
    NightWindow window(home.path(), scriptedDesktop());
    // The frames' times fill their rows first: the cancel below waits for a frame's result.
    QSignalSpy factsRead(&window, &NightWindow::frameFactsRead);
    window.takeFolder(frames);
    ASSERT_TRUE(factsRead.count() > 0 || factsRead.wait(60000));
    control<QLineEdit>(window, "animate").setText("night.webm");
    control<QCheckBox>(window, "skip-existing").setChecked(true);
    QObject::connect(&window.frameList(), &QTreeWidget::itemChanged, &window,
                     [&window] { window.cancel(); });
    runToTheEnd(window);
    EXPECT_TRUE(window.message().startsWith("Stopped")) << window.message().toStdString();
    const QString timing = control<QLabel>(window, "Timing").text();
    EXPECT_FALSE(timing.contains("left")) << timing.toStdString();

    const fs::path results = frames / "processed";
    EXPECT_FALSE(fs::exists(results / "night.webm"));
    int whole = 0;
    for (const fs::path& frame : fs::directory_iterator(frames)) {
        if (fs::is_directory(frame)) {
            continue;
        }
        const fs::path record = results / ("." + frame.filename().string() + ".results");
        std::set<std::string> ofTheFrame;
        for (const std::string& name : namesIn(results)) {
            if (name.find(frame.stem().string()) != std::string::npos &&
                name != record.filename()) {
                ofTheFrame.insert(name);
            }
        }
        if (!fs::exists(record)) {
            EXPECT_TRUE(ofTheFrame.empty()) << frame;
            continue;
        }
        ++whole;
        std::ifstream lines(record);
        std::string line;
        std::getline(lines, line);
        std::set<std::string> recorded;
        while (std::getline(lines, line)) {
            if (!line.starts_with("frame: ")) {
                recorded.insert(line);
            }
        }
        EXPECT_EQ(ofTheFrame, recorded) << frame;
    }
    EXPECT_GE(whole, 1);
    EXPECT_LT(whole, 6) << "the cancel came too late to leave a frame alone";
    for (const std::string& name : namesIn(results)) {
        EXPECT_FALSE(name.starts_with(".compose-")) << name;
    }
    for (const std::string& name : namesIn(fs::temp_directory_path())) {
        EXPECT_FALSE(name.starts_with("pyrelume-compose-" + std::to_string(::getpid()) + "-"))
            << name;
    }

    QObject::disconnect(&window.frameList(), &QTreeWidget::itemChanged, nullptr, nullptr);
    runToTheEnd(window);
    EXPECT_TRUE(fs::exists(results / "night.webm")) << window.message().toStdString();
    int skipped = 0;
    for (int i = 0; i < window.frameList().topLevelItemCount(); ++i) {
        skipped += window.frameList().topLevelItem(i)->text(3).contains("skipped") ? 1 : 0;
    }
    EXPECT_EQ(skipped, whole);
    EXPECT_EQ(window.movieFrames().size(), 6u);

    // A double-click opens the frame's result, "Open Folder" the results: through the desktop
    // the window was given.
    QTreeWidgetItem* first = window.frameList().topLevelItem(0);
    emit window.frameList().itemDoubleClicked(first, 0);
    control<QPushButton>(window, "OpenFolder").click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].parent_path(), results);
    EXPECT_TRUE(fs::exists(opened[0]));
    EXPECT_EQ(opened[1], results);
}

// Cancelled once every frame has begun, the night still makes its movie, and says so rather
// than that none was made.
TEST_F(NightWindowTest, ACancelAfterTheLastFrameBeganTellsTheMovieItMade) {
    writeNight(frames, 2);
    NightWindow window(home.path(), scriptedDesktop());
    window.takeFolder(frames);
    control<QLineEdit>(window, "animate").setText("night.gif");
    auto& progress = control<QProgressBar>(window, "Progress");
    QObject::connect(&progress, &QProgressBar::valueChanged, &window, [&window, &progress] {
        if (progress.value() == progress.maximum()) {
            window.cancel();
        }
    });
    runToTheEnd(window);
    EXPECT_TRUE(fs::exists(frames / "processed" / "night.gif"));
    EXPECT_TRUE(window.message().contains("the movie has 2 frames"))
        << window.message().toStdString();
    EXPECT_FALSE(window.message().contains("no movie made")) << window.message().toStdString();
}

// Frames that tell one capture time are shown in the order of their names, and the window says
// which, as compose does.
TEST_F(NightWindowTest, SaysWhichFramesTellTheSameTime) {
    writeNight(frames, 2);
    fs::copy_file(frames / "Sun_2024-08-05T09:40:00Z.tif",
                  frames / "Twin_2024-08-05T09:40:00Z.tif");
    NightWindow window(home.path(), scriptedDesktop());
    window.takeFolder(frames);
    control<QLineEdit>(window, "animate").setText("night.gif");
    runToTheEnd(window);
    EXPECT_TRUE(window.message().contains(
        "the movie has 3 frames, 0 left out. 2 frames tell the same capture time, shown in the "
        "order of their names: Sun_2024-08-05T09:40:00Z.tif Twin_2024-08-05T09:40:00Z.tif."))
        << window.message().toStdString();
}

// The window thread's own time, which other programs on a busy machine cannot lengthen.
qint64 windowThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// While frames are composed and the movie made, the window's own events wait no longer than a
// person would notice. The window's work between two ticks is measured on its thread's clock, as
// a busy machine may leave the thread unscheduled for longer; the wall clock only catches a
// window that waits for the run.
TEST_F(NightWindowTest, AnswersWhileItRuns) {
    writeNight(frames, 4);
    NightWindow window(home.path(), scriptedDesktop());
    window.show();
    window.takeFolder(frames);
    control<QLineEdit>(window, "animate").setText("night.mp4");
    choose(window, "colorize", "both");

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastWork = windowThreadMilliseconds();
    qint64 longestGap = 0;
    qint64 longestWork = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 work = windowThreadMilliseconds();
        longestGap = std::max(longestGap, now - last);
        longestWork = std::max(longestWork, work - lastWork);
        last = now;
        lastWork = work;
    });
    clock.start();
    ticks.start();
    runToTheEnd(window);
    ticks.stop();
    std::printf(
        "longest gap between posted events handled: %lld ms (%lld ms of the window's "
        "own work) over %lld ms\n",
        static_cast<long long>(longestGap), static_cast<long long>(longestWork),
        static_cast<long long>(clock.elapsed()));
    EXPECT_LT(longestWork, 50);
    EXPECT_LT(longestGap, 1000);
    EXPECT_TRUE(fs::exists(frames / "processed" / "night.mp4")) << window.message().toStdString();
}

// Watching its folder, the window lists each frame as it comes, shows its result, and plays
// the movie up to the latest frame in the order the frames were taken, until Cancel.
TEST_F(NightWindowTest, WatchesTheFolderAsFramesArrive) {
    writeNight(frames, 1, 3);
    // Written long before the watch, the frame is taken without waiting for its size to settle.
    for (const fs::path& frame : fs::directory_iterator(frames)) {
        fs::last_write_time(frame, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    NightWindow window(home.path(), scriptedDesktop());
    window.takeFolder(frames);
    control<QLineEdit>(window, "animate").setText("night.mp4");
    control<QLineEdit>(window, "size").setText("64");
    control<QCheckBox>(window, "Watch").setChecked(true);
    QSignalSpy ended(&window, &NightWindow::runEnded);
    ASSERT_TRUE(window.start()) << window.message().toStdString();
    const auto movieHolds = [&window](std::size_t frames) {
        return QTest::qWaitFor([&] { return window.movieFrames().size() == frames; }, 60000);
    };
    ASSERT_TRUE(movieHolds(1)) << window.message().toStdString();
    // Taken before the first, and after it.
    writeNight(frames, 1, 1);
    writeNight(frames, 1, 5);
    ASSERT_TRUE(movieHolds(3)) << window.message().toStdString();
    EXPECT_EQ(window.frameList().topLevelItemCount(), 3);
    std::vector<std::string> shown;
    for (const fs::path& picture : window.movieFrames()) {
        shown.push_back(picture.stem().string().substr(picture.stem().string().size() - 9));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"09:41:00Z", "09:43:00Z", "09:45:00Z"}));
    EXPECT_TRUE(fs::exists(frames / "processed" / "night.mp4"));
    EXPECT_FALSE(control<QCheckBox>(window, "Watch").isEnabled());

    window.cancel();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_TRUE(window.message().startsWith("Watch ended: 3 frames ended"))
        << window.message().toStdString();
    EXPECT_TRUE(control<QCheckBox>(window, "Watch").isEnabled());
}

struct Refusal {
    const char* name;
    std::function<void(const fs::path& frames)> prepare;
    std::function<void(NightWindow&)> choose;
    const char* says;
};

// What cannot make a night is told in the window, and nothing of it is written.
TEST_F(NightWindowTest, RefusesWhatCannotMakeANight) {
    const auto none = [](auto&) {};
    const Refusal cases[] = {
        {"an empty folder", [](const fs::path&) {}, none, "No frames"},
        {"a movie of no known format", [](const fs::path& f) { writeNight(f, 2); },
         [](NightWindow& w) { w.findChild<QLineEdit*>("animate")->setText("night.avi"); },
         "extension names no movie format"},
        {"16-bit results as jpg", [](const fs::path& f) { writeNight(f, 2); },
         [](NightWindow& w) {
             w.findChild<QComboBox*>("format")->setCurrentText("jpg");
             w.findChild<QComboBox*>("depth")->setCurrentText("16 bits");
         },
         "16-bit results are written as png, tif or fits, not jpg"},
        {"a crop out of its range", [](const fs::path& f) { writeNight(f, 2); },
         [](NightWindow& w) { w.findChild<QLineEdit*>("crop")->setText("0.5"); },
         "Crop: \"0.5\" is not a number from 1.05 to 10"},
        {"a results folder that cannot be made",
         [](const fs::path& f) {
             writeNight(f, 2);
             fixtures::writeBytes(f / "processed", {'x'});
         },
         none, "Not started: cannot write results into"},
        {"two frames that would write results of the same names",
         [](const fs::path& f) {
             writeNight(f, 2);
             fs::copy_file(f / "Sun_2024-08-05T09:40:00Z.tif", f / "Sun_2024-08-05T09:40:00Z.fits");
         },
         none, "would write results of the same names; process them in separate runs"},
        {"sharpening it cannot take", [](const fs::path& f) { writeNight(f, 2); },
         [](NightWindow& w) {
             w.findChild<QCheckBox*>("sharpen")->setChecked(true);
             w.findChild<QLineEdit*>("lr")->setText("two:fifty");
         },
         "Sharpening: "},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(frames);
        fs::create_directory(frames);
        c.prepare(frames);
        const std::set<std::string> before = namesIn(frames);
        // A settings file of its own, so that no case's choices carry into the next.
        const fixtures::TempFolder ownHome;
        NightWindow window(ownHome.path(), scriptedDesktop());
        control<QPushButton>(window, "ChooseFolder").click();
        c.choose(window);
        EXPECT_FALSE(window.start());
        EXPECT_FALSE(window.running());
        EXPECT_TRUE(window.message().contains(c.says)) << window.message().toStdString();
        EXPECT_EQ(namesIn(frames), before);
    }
}

// A folder nobody may write into: a read-only memory file system for root, whom permissions
// do not stop, the folder's own permissions for anyone else.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& path) : path_(path) {
        fs::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!mounted_) {
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        } else {
            fs::permissions(path_, fs::perms::owner_all);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool holds() const { return mounted_ || ::geteuid() != 0; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// A results folder that takes no files stops the night before its first frame, as compose
// stops, and nothing is written.
TEST_F(NightWindowTest, RefusesAReadOnlyResultsFolderBeforeTheRun) {
    writeNight(frames, 2);
    const ReadOnlyFolder results(frames / "processed");
    if (!results.holds()) {
        GTEST_SKIP() << "root here may not mount, and permissions do not stop root";
    }
    NightWindow window(home.path(), scriptedDesktop());
    window.takeFolder(frames);
    const std::set<std::string> before = namesIn(frames);
    EXPECT_FALSE(window.start());
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(
        window.message().startsWith("Not started: cannot write results into " +
                                    QString::fromStdString((frames / "processed").string())))
        << window.message().toStdString();
    EXPECT_EQ(namesIn(frames), before);
    EXPECT_TRUE(namesIn(frames / "processed").empty());
}

// A frame that cannot be read fails on its own row; the others are composed and nothing of
// the broken one is written.
TEST_F(NightWindowTest, AnUnreadableFrameFailsOnItsRowAlone) {
    writeNight(frames, 2);
    fixtures::writeBytes(frames / "broken.tif", {'I', 'I', 42, 0, 1, 2});
    NightWindow window(home.path(), scriptedDesktop());
    window.takeFolder(frames);
    runToTheEnd(window);
    const QList<QTreeWidgetItem*> rows =
        window.frameList().findItems("broken.tif", Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.front()->text(3).startsWith("failed: "))
        << rows.front()->text(3).toStdString();
    for (const std::string& name : namesIn(frames / "processed")) {
        EXPECT_EQ(name.find("broken"), std::string::npos) << name;
    }
    EXPECT_TRUE(window.message().startsWith("3 of 3 frames ended"))
        << window.message().toStdString();
}

// A video in the folder is listed with its size, frame count and middle time, and the night
// stacks it and composes its stack as one of its frames.
TEST_F(NightWindowTest, ListsAVideoAndComposesItsStack) {
    writeNight(frames, 1);
    fixtures::writeSeeingVideo(frames / "video.ser",
                               {.size = 96, .frames = 20, .startMs = 1722850860000});
    NightWindow window(home.path(), scriptedDesktop());
    QSignalSpy read(window.findChild<NightFrameList*>("Frames"), &NightFrameList::factsRead);
    window.takeFolder(frames);
    ASSERT_TRUE(read.wait(30000));
    const QList<QTreeWidgetItem*> rows =
        window.frameList().findItems("video.ser", Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()->text(2), "96 x 96, 20 frames");
    EXPECT_TRUE(rows.front()->text(1).startsWith("2024-08-05 09:41:0"))
        << rows.front()->text(1).toStdString();
    runToTheEnd(window);
    // composed, though the small disk's limb may earn a warning
    EXPECT_FALSE(rows.front()->text(3).startsWith("failed")) << rows.front()->text(3).toStdString();
    EXPECT_TRUE(rows.front()->text(4).startsWith("stacked "))
        << rows.front()->text(4).toStdString();
    EXPECT_TRUE(fs::exists(frames / "processed" / ".video.ser.results"));
}

// Dropped on the window, a folder gives its frames and files give those that are frames, in
// the order of their names.
TEST_F(NightWindowTest, TakesWhatIsDroppedOnIt) {
    writeNight(frames, 3);
    fixtures::writeBytes(frames / "notes.txt", {'x'});
    NightWindow window(home.path(), scriptedDesktop());
    const auto drop = [&window](const std::vector<fs::path>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        }
        data.setUrls(urls);
        QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
    };
    const auto listed = [&window] {
        std::vector<std::string> names;
        for (int i = 0; i < window.frameList().topLevelItemCount(); ++i) {
            names.push_back(window.frameList().topLevelItem(i)->text(0).toStdString());
        }
        return names;
    };
    // The names are listed at once; the times and sizes come as a thread reads them.
    QSignalSpy factsRead(&window, &NightWindow::frameFactsRead);
    drop({frames});
    EXPECT_EQ(window.frameList().topLevelItem(0)->text(1), "") << "not read on the window's thread";
    ASSERT_TRUE(factsRead.count() > 0 || factsRead.wait(60000));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Sun_2024-08-05T09:40:00Z.tif",
                                                  "Sun_2024-08-05T09:41:00Z.tif",
                                                  "Sun_2024-08-05T09:42:00Z.tif"}));
    EXPECT_EQ(window.frameList().topLevelItem(0)->text(1), "2024-08-05 09:40:00 UTC");
    EXPECT_EQ(window.frameList().topLevelItem(0)->text(2), "200 x 180");
    drop({frames / "Sun_2024-08-05T09:42:00Z.tif", frames / "notes.txt"});
    EXPECT_EQ(listed(), std::vector<std::string>{"Sun_2024-08-05T09:42:00Z.tif"});
    drop({frames / "notes.txt"});
    EXPECT_TRUE(window.message().startsWith("None of these is a frame"));
    EXPECT_EQ(listed(), std::vector<std::string>{"Sun_2024-08-05T09:42:00Z.tif"});
}

// The main window opens the night's window from its button and from Ctrl+N, leaving its own
// controls where they were.
TEST_F(NightWindowTest, TheMainWindowOpensIt) {
    ScriptedHost script{[](const std::string&) {}};
    ScriptedDialogsHost host{script};
    MainWindow main{host, home.path()};
    host.attach(&main);
    main.show();
    auto* button = main.findChild<QWidget*>("ButtonNight");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(1489, 4, 35, 33));
    for (const ControlDesign& design : mainWindowControls()) {
        const ControlRect& r = design.bounds;
        EXPECT_FALSE(button->geometry().intersects(QRect(r.left, r.top, r.width, r.height)))
            << design.name;
    }
    EXPECT_EQ(main.findChild<NightWindow*>(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    auto* night = main.findChild<NightWindow*>();
    ASSERT_NE(night, nullptr);
    EXPECT_TRUE(night->isVisible());
    night->hide();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(night->isVisible());
}

}  // namespace
}  // namespace pyrelume
