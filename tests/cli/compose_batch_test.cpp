#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#include <tuple>

#include "compose_night.h"
#include "image/bmp_writer.h"
#include "night/night_run.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> resultsIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with(".")) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ComposeRun, RefusesTwoSourcesThatWouldWriteTheSameResults) {
    Night night;
    const std::string png = (night.folder / "a.png").string();
    fs::copy_file(night.files[1], png);
    const std::string sub = (night.folder / "sub" / ".." / "a.tif").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{night.files[0], night.files[1], png}, night.files[0] + " and " + png},
        {{night.files[0], sub}, night.files[0] + " and " + sub},
    };
    fs::create_directory(night.folder / "sub");
    for (const auto& [files, both] : cases) {
        std::vector<std::string> arguments = files;
        arguments.insert(arguments.end(), {"--camera-bit", "12", "--shard", "2/2"});
        const CommandRun run = compose(night.folder.path(), arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "pyrelume-cli compose: " + both +
                               " would write results of the same names; compose them in "
                               "separate runs (see pyrelume-cli compose --help)\n");
        EXPECT_FALSE(fs::exists(night.folder / "processed"));
    }
}

TEST(ComposeRun, SkipExistingLeavesAloneOnlyFramesWithFreshResultsOfTheSameSettings) {
    Night night;
    const std::vector<std::string> base = {night.files[0], night.files[1], "--camera-bit",   "12",
                                           "--format",     "png",          "--skip-existing"};
    ASSERT_EQ(compose(night.folder.path(), base).status, 0);
    const fs::path aResult = night.folder / "processed" / "Image-8BitHigh-a.png";
    const auto firstWrite = fs::last_write_time(aResult);

    const CommandRun again = compose(night.folder.path(), base);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find(night.files[0] + ": skipped, its results are up to date\n"),
              std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("0 of 2 files composed, 0 failed, 2 skipped"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(aResult), firstWrite);

    // A newer source, a missing result or other settings: the frame is composed anew.
    fs::last_write_time(night.files[0], firstWrite + std::chrono::seconds(5));
    fs::remove(night.folder / "processed" / "BlendedVersion-b.png");
    const CommandRun changed = compose(night.folder.path(), base);
    EXPECT_NE(changed.out.find("2 of 2 files composed, 0 failed, 0 skipped"), std::string::npos)
        << changed.out;
    std::vector<std::string> other = base;
    other.insert(other.end(), {"--bg", "9"});
    const CommandRun otherSettings = compose(night.folder.path(), other);
    EXPECT_NE(otherSettings.out.find("2 of 2 files composed"), std::string::npos);
    EXPECT_EQ(resultsIn(night.folder / "processed"),
              (std::vector<std::string>{"BlendedVersion-a.png", "BlendedVersion-b.png",
                                        "Image-8BitHigh-a.png", "Image-8BitHigh-b.png"}));
}

// A run that fails while moving its results in leaves no record vouching for the mix of old and
// new results, and a palette strip drawn anew makes coloured results stale.
TEST(ComposeRun, SkipExistingTrustsOnlyWhatTheRecordedRunWrote) {
    Night night;
    const fs::path processed = night.folder / "processed";
    const fs::path record = processed / ".a.tif.results";
    const std::vector<std::string> base = {night.files[0], "--camera-bit", "12",
                                           "--format",     "png",          "--skip-existing"};
    ASSERT_EQ(compose(night.folder.path(), base).status, 0);
    ASSERT_TRUE(fs::exists(record));
    fs::remove(processed / "Image-8BitHigh-a.png");
    fs::create_directories(processed / "Image-8BitHigh-a.png" / "in-the-way");
    fs::last_write_time(night.files[0], fs::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_EQ(compose(night.folder.path(), base).status, 1);
    EXPECT_FALSE(fs::exists(record));
    fs::remove_all(processed / "Image-8BitHigh-a.png");
    fs::last_write_time(night.files[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_NE(compose(night.folder.path(), base).out.find("1 of 1 files composed"),
              std::string::npos);

    std::vector<std::string> coloured = base;
    coloured.insert(coloured.end(), {"--colorize", "target"});
    const auto drawStrip = [&](std::uint8_t level) {
        fixtures::writeBytes(night.folder / "HalphaPaletteBright.bmp",
                             encodeBmp(Bitmap32(1, 256, color32(255, level, level, level))));
    };
    drawStrip(10);
    ASSERT_EQ(compose(night.folder.path(), coloured).status, 0);
    EXPECT_NE(compose(night.folder.path(), coloured).out.find("1 skipped"), std::string::npos);
    drawStrip(20);
    EXPECT_NE(compose(night.folder.path(), coloured).out.find("1 of 1 files composed"),
              std::string::npos);
}

// Sharpening the window stored counts as a setting of the run: it shows in the settings line,
// a change of it composes the frames anew, and a value it cannot use stops the run.
TEST(ComposeRun, TheWindowsStoredSharpeningIsASettingOfTheRun) {
    Night night;
    const fs::path ini = night.folder / "pyrelume.ini";
    const std::vector<std::string> run = {night.files[0], "--camera-bit", "12",
                                          "--format",     "png",          "--skip-existing"};
    const auto storeSharpening = [&](const std::string& lucyRichardson, const std::string& masks) {
        std::ofstream(ini) << "[Sharpen]\nCheckBoxSharpen=1\nEditSharpenLR=" << lucyRichardson
                           << "\nEditSharpenUnsharp=" << masks << "\n";
    };
    storeSharpening("1.5:5", "1:0.5;2:0.3:0.1");
    const CommandRun first = compose(night.folder.path(), run);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find(" --lr 1.5:5 --unsharp 1:0.5 --unsharp 2:0.3:0.1"), std::string::npos)
        << first.out;
    EXPECT_NE(compose(night.folder.path(), run).out.find("1 skipped"), std::string::npos);

    storeSharpening("1.5:6", "1:0.5;2:0.3:0.1");
    EXPECT_NE(compose(night.folder.path(), run).out.find("1 of 1 files composed"),
              std::string::npos);
    std::vector<std::string> unsharpened = run;
    unsharpened.push_back("--no-sharpen");
    EXPECT_NE(compose(night.folder.path(), unsharpened).out.find("1 of 1 files composed"),
              std::string::npos);

    for (const auto& [lucyRichardson, masks, why] :
         {std::tuple{"abc", "", "EditSharpenLR=abc, which --lr refuses"},
          std::tuple{"2", "1:x", "EditSharpenUnsharp=1:x, which --unsharp refuses"}}) {
        storeSharpening(lucyRichardson, masks);
        const CommandRun refused = compose(night.folder.path(), run);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(
            refused.err.starts_with("pyrelume-cli compose: " + ini.string() + " stores " + why))
            << refused.err;
        EXPECT_EQ(compose(night.folder.path(), unsharpened).status, 0);
    }
}

TEST(ComposeRun, TwoShardsInSeparateProcessesShareANight) {
    fixtures::TempFolder folder;
    const fixtures::SunScene scene{120, 100, 60, 50, 35, 3};
    const auto samples = fixtures::syntheticSun(scene);
    std::string files;
    for (const char* name : {"f1.tif", "f2.tif", "f3.tif", "f4.tif", "f5.tif"}) {
        fixtures::writeGrayTiff(folder / name, scene.width, scene.height, 16, samples);
        files += " " + (folder / name).string();
    }
    const std::string program = std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli --home " +
                                folder.path().string() + " compose" + files +
                                " --camera-bit 12 --format bmp --jobs 1 --shard ";
    const std::string both = "(" + program + "1/2 >" + (folder / "1.txt").string() + " & " +
                             program + "2/2 >" + (folder / "2.txt").string() + "; wait)";
    ASSERT_EQ(std::system(both.c_str()), 0);
    EXPECT_EQ(resultsIn(folder / "processed").size(), 10u);
    const auto text = [&](const char* name) {
        std::ifstream file(folder / name);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_NE(text("1.txt").find("shard 1/2: 2 of 5 files\n"), std::string::npos) << text("1.txt");
    EXPECT_NE(text("2.txt").find("shard 2/2: 3 of 5 files\n"), std::string::npos) << text("2.txt");
    EXPECT_NE(text("1.txt").find("f2.tif: "), std::string::npos);
    EXPECT_NE(text("2.txt").find("f3.tif: "), std::string::npos);
}

// A frame whose readers wait until the test lets them go. The test holds a write lease on
// it: another process's open of the file then waits until the lease is given up (or the
// system's lease-break time, 45 s by default, runs out). The holder hears of each such open by
// SIGIO, which would end the test, so it is ignored meanwhile.
class HeldFrame {
public:
    explicit HeldFrame(const fs::path& path)
        : previous_(signal(SIGIO, SIG_IGN)), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HeldFrame() {
        letGo();
        signal(SIGIO, previous_);
    }
    HeldFrame(const HeldFrame&) = delete;
    HeldFrame& operator=(const HeldFrame&) = delete;

    bool held() const { return held_; }
    void letGo() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    sighandler_t previous_;
    int fd_;
    bool held_ = false;
};

// The line of a finished frame reaches a pipe while the next frame is still being read: the
// next frame's reader waits until the test lets it go.
TEST(ComposeRun, EachFrameLineIsFlushedAsTheFrameFinishes) {
    Night night;
    const fs::path held = night.folder / "z.tif";
    fs::copy_file(night.files[0], held);
    HeldFrame frame(held);
    if (!frame.held()) {
        GTEST_SKIP() << "this file system takes no leases";
    }
    const std::string command = std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli --home " +
                                night.folder.path().string() + " compose " + night.files[0] + " " +
                                held.string() + " --camera-bit 12 --jobs 1 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::string seen = readUntil(pipe, "a.tif: ");
    EXPECT_NE(
        seen.find("] " + night.files[0] + ": BlendedVersion-a.jpg Image-8BitHigh-a.jpg (Disk: "),
        std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("z.tif: "), std::string::npos) << "the held frame was read";
    frame.letGo();
    pclose(pipe);
}

// Stopped by a signal while a frame is under way (its reader waits for the test), the run
// keeps the finished frame, leaves no scratch folder anywhere, says so, and ends by the signal
// as the shell or a job scheduler expects.
TEST(ComposeRun, AnInterruptedRunLeavesNothingOfTheFrameUnderWay) {
    Night night;
    const fs::path held = night.folder / "z.tif";
    fs::copy_file(night.files[0], held);
    HeldFrame frame(held);
    if (!frame.held()) {
        GTEST_SKIP() << "this file system takes no leases";
    }
    const fs::path scratch = night.folder / "tmp";
    fs::create_directory(scratch);
    const fs::path err = night.folder / "err.txt";
    const std::string command = "echo $$; TMPDIR=" + scratch.string() + " exec " +
                                std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli --home " +
                                night.folder.path().string() + " compose " + night.files[0] + " " +
                                held.string() + " --camera-bit 12 --jobs 1 2>" + err.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::string seen = readUntil(pipe, "a.tif: ");
    const pid_t child = std::stoi(seen);
    // The held frame makes its scratch folder before its reader waits.
    for (int wait = 0; fs::is_empty(scratch) && wait < 1000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(fs::is_empty(scratch));
    kill(child, SIGTERM);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
        ADD_FAILURE() << entry.path() << " is left";
    }
    std::ifstream errors(err);
    const std::string text(std::istreambuf_iterator<char>(errors), {});
    EXPECT_EQ(text,
              "pyrelume-cli compose: Terminated: stopped after 1 of 2 files composed; the "
              "files under way leave nothing behind\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(night.folder / "processed")) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".a.tif.results", "BlendedVersion-a.jpg",
                                              "Image-8BitHigh-a.jpg"}));
}

// A 174-byte TIFF that claims 16000 x 16000 16-bit pixels in one uncompressed strip: the frame
// fails at once, and the program's peak memory stays far below the gigabyte the claim needs.
TEST(ComposeRun, ATinyFileClaimingAHugeImageFailsWithoutItsMemory) {
    fixtures::TempFolder folder;
    const fs::path forged = folder / "huge.tif";
    fixtures::writeBytes(
        forged, fixtures::handMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, 16000},
                                        {TIFFTAG_IMAGELENGTH, TIFF_LONG, 16000},
                                        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 16},
                                        {TIFFTAG_COMPRESSION, TIFF_SHORT, 1},
                                        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1},
                                        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0},
                                        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 16000},
                                        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 512000000}},
                                       TIFFTAG_STRIPOFFSETS, std::vector<std::uint8_t>(64)));
    const std::string program = std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli";
    const std::string out = (folder / "out.txt").string();
    std::vector<std::string> words = {program,   "--home",        folder.path().string(),
                                      "compose", forged.string(), "--camera-bit",
                                      "12"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // A child's peak counts the pages it shared with this process before its exec: a spawned
    // child (sharing them all) would report this process's own peak, grown by the tests before.
    // A forked one copies only what is in use, after the heap gives its free pages back.
    malloc_trim(0);
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    const pid_t child = fork();
    if (child == 0) {
        ::dup2(output, 1);
        ::dup2(output, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(output);
    ASSERT_GT(child, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    std::ifstream file(out);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;
    EXPECT_NE(text.find("the file holds too little data for the image it claims: 174 bytes for "
                        "512000000 bytes of pixels"),
              std::string::npos)
        << text;
    EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "peak kilobytes";
}

// A front end counts what the disk holds when a signal ends the run: each composed frame's
// results are put in place, all of them, within the one call it is given, and a failed frame
// puts none.
TEST(ComposeRun, PutsEachFramesResultsInPlaceThroughTheFrontEnd) {
    class Recording : public NightProgress {
    public:
        explicit Recording(const fs::path& folder) : folder_(folder) {}
        void frameComposed(const std::string&, const FrameOutcome& outcome) override {
            if (!outcome.failure) {
                told.push_back(outcome.results.size());
            }
        }
        void frameSkipped(const std::string&) override {}
        void leftOutOfMovie(const std::string&, const std::string&) override {}
        void publishing(const std::function<void()>& publish) override {
            const std::size_t before = count();
            publish();
            added.push_back(count() - before);
        }
        std::vector<std::size_t> added, told;

    private:
        std::size_t count() const { return fs::exists(folder_) ? resultsIn(folder_).size() : 0; }
        fs::path folder_;
    };
    Night night;
    Recording progress(night.folder / "processed");
    const std::atomic<bool> never{false};
    NightSettings settings;
    settings.frame.intake.cameraDepth = 12;
    runNight(night.files, settings, {}, progress, never);
    EXPECT_EQ(progress.told.size(), 2u);
    EXPECT_EQ(progress.added, progress.told);
}

// A run ended by SIGKILL leaves its scratch folders; the next run removes them, and never those
// of a run still going.
TEST(ComposeRun, RemovesTheScratchFoldersOfRunsThatHaveEnded) {
    Night night;
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const fs::path scratch = night.folder / "tmp";
    const fs::path processed = night.folder / "processed";
    const std::string live = std::to_string(getppid());
    const std::string dead = std::to_string(ended);
    const fs::path leftovers[] = {scratch / ("pyrelume-compose-" + dead + "-a1B2c3"),
                                  processed / (".compose-" + dead + "-a1B2c3")};
    const fs::path kept[] = {scratch / ("pyrelume-compose-" + live + "-a1B2c3"),
                             processed / (".compose-" + live + "-a1B2c3"),
                             scratch / ("pyrelume-compose-" + dead + "-not-ours")};
    for (const fs::path& folder : leftovers) {
        fs::create_directories(folder / "results");
    }
    for (const fs::path& folder : kept) {
        fs::create_directories(folder);
    }
    const char* before = getenv("TMPDIR");
    const std::string saved = before ? before : "";
    setenv("TMPDIR", scratch.c_str(), 1);
    const CommandRun run = compose(night.folder.path(), {night.files[0], "--camera-bit", "12"});
    before ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const fs::path& folder : leftovers) {
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
    for (const fs::path& folder : kept) {
        EXPECT_TRUE(fs::exists(folder)) << folder;
    }
}

}  // namespace
}  // namespace pyrelume
