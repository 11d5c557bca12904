/*
 * Runs a FolderWatch on a real folder while a second thread writes into it as capture programs do,
 * and checks that each expected file is given out exactly once and not before its writer is done.
 * The writer marks a name in Capture, the state both threads share, and the watching thread looks
 * it up when the file's event arrives. A mark must therefore come before the step that completes
 * the file, be it a rename, a close or a last write. The tests depend on real time, so the pauses
 * are chosen in relation to the settle time of their case.
 */
#include "watch/folder_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fixture_files.h"
#include "ser_bytes.h"
#include "watch/ser_size.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Pauses meant to outlast the settle are written as multiples of this, so they keep their meaning
// when it changes.
constexpr std::chrono::milliseconds kSettle{60};

// The filter given to the watch: nullopt leaves a file alone, an empty HoldsAll takes it without a
// look at its contents, and for a video serHoldsItsFrames also has to agree.
std::optional<HoldsAll> tifOrSer(const fs::path& file) {
    if (file.extension() == ".tif") {
        return HoldsAll{};
    }
    if (file.extension() == ".ser") {
        return HoldsAll{serHoldsItsFrames};
    }
    return std::nullopt;
}

// What a capture program has finished writing, as it writes.
class Capture {
public:
    explicit Capture(fs::path folder) : folder_(std::move(folder)) {}

    fs::path operator/(const std::string& name) const { return folder_ / name; }
    const fs::path& folder() const { return folder_; }

    // Call this before the rename, close or write that completes the file. Marked afterwards, a
    // file could be given out in between and be counted as early.
    void finished(const std::string& name) {
        const std::lock_guard lock(mutex_);
        finished_.insert(name);
    }
    bool isFinished(const std::string& name) {
        const std::lock_guard lock(mutex_);
        return finished_.contains(name);
    }

    // Writes `pieces` pieces of 4 KiB into the open file, a pause after each.
    static void writePieces(std::ofstream& out, int pieces, std::chrono::milliseconds pause) {
        const std::string piece(4096, 'x');
        for (int i = 0; i < pieces; ++i) {
            // Flushed piece by piece, so that the file really grows between the pauses instead of
            // sitting in the stream's buffer.
            out << piece << std::flush;
            std::this_thread::sleep_for(pause);
        }
    }

private:
    fs::path folder_;
    std::mutex mutex_;
    std::set<std::string> finished_;
};

struct Seen {
    std::map<std::string, int> given;  // times each file was given out
    std::vector<std::string> early;    // given out before its writer finished it
    std::vector<WatchNews> news;       // all but Finished
};

// Watches `folder` while `write` writes into it, until `expected` files are given out; then a
// settle more, in which nothing may be given out again.
Seen watchWhile(const fs::path& folder, WatchTiming timing,
                const std::function<void(Capture&)>& write, std::size_t expected) {
    Capture capture(folder);
    // The watch exists before the writer thread starts, so no write of a case comes before it.
    FolderWatch watch(folder, tifOrSer, timing);
    std::thread writer([&] { write(capture); });
    Seen seen;
    // Stays false: these runs end by their deadlines alone.
    const std::atomic<bool> stop{false};
    // Only a bound for a watch that never delivers; the test then fails on missing files instead
    // of hanging.
    const Clock::time_point giveUp = Clock::now() + 60s;
    const auto take = [&](const WatchEvent& event) {
        if (event.news != WatchNews::Finished) {
            seen.news.push_back(event.news);
            return;
        }
        const std::string name = event.file.filename().string();
        ++seen.given[name];
        if (!capture.isFinished(name)) {
            seen.early.push_back(name);
        }
    };
    // Counts distinct names, so a file given out twice does not stand in for one still missing;
    // its count of 2 fails the comparison later.
    while (seen.given.size() < expected && Clock::now() < giveUp) {
        if (const std::optional<WatchEvent> event = watch.next(giveUp, stop)) {
            take(*event);
        }
    }
    // Joined before the last wait, so the extra settle starts after the writer's final action.
    // Capture must outlive the thread, which holds a reference to it.
    writer.join();
    const Clock::time_point after = Clock::now() + timing.settle;
    while (const std::optional<WatchEvent> event = watch.next(after, stop)) {
        take(*event);
    }
    return seen;
}

TEST(FolderWatch, GivesOutEachFileOnceAndOnlyOnceItsWriterIsDone) {
    struct Case {
        const char* what;
        WatchTiming timing;
        std::function<void(Capture&)> write;
        std::vector<std::string> given;
        // Left empty where no news is expected; any that comes then fails the case.
        std::vector<WatchNews> news = {};
    };
    const Case cases[] = {
        {"renamed into place",
         {kSettle},
         [](Capture& capture) {
             {
                 std::ofstream out(capture / ".a.tif.part", std::ios::binary);
                 Capture::writePieces(out, 3, 40ms);
             }
             capture.finished("a.tif");  // by the rename
             // Until here the extension is .part, which tifOrSer does not take.
             fs::rename(capture / ".a.tif.part", capture / "a.tif");
         },
         {"a.tif"}},
        {"kept open through pauses longer than the settle",
         {kSettle},
         [](Capture& capture) {
             std::ofstream out(capture / "b.tif", std::ios::binary);
             // Pauses of 120 ms against a settle of 60: a watch that only waited for quiet would
             // give the file out between two pieces.
             Capture::writePieces(out, 3, 2 * kSettle);
             capture.finished("b.tif");
         },
         {"b.tif"}},
        {"a network folder: nothing notified, pauses shorter than the settle",
         {250ms, false},
         [](Capture& capture) {
             std::ofstream out(capture / "c.tif", std::ios::binary);
             // Without notifications quiet is the only sign, so the pauses of 15 ms stay far below
             // the settle of 250 ms.
             Capture::writePieces(out, 4, 15ms);
             capture.finished("c.tif");
         },
         {"c.tif"}},
        {"a video closed before its frame count is written",
         {kSettle},
         [](Capture& capture) {
             std::vector<std::uint8_t> bytes = fixtures::serHeader(0, 8, 8, 8, 0);
             // Three frames of 8 x 8 one-byte samples, 64 bytes each, behind a header whose frame
             // count is still 0.
             bytes.resize(bytes.size() + 3 * 64, 9);
             fixtures::writeBytes(capture / "v.ser", bytes);
             std::this_thread::sleep_for(2 * kSettle);
             std::fstream count(capture / "v.ser", std::ios::binary | std::ios::in | std::ios::out);
             // In a SER header the frame count is a little-endian 32-bit number at byte 38, so
             // writing its lowest byte turns 0 into 3 and makes it match the data.
             count.seekp(38);
             count.put(3);
             capture.finished("v.ser");
         },
         {"v.ser"},
         {WatchNews::Disagrees}},
        {"a flood of files at once",
         {kSettle},
         [](Capture& capture) {
             for (int i = 0; i < 300; ++i) {
                 const std::string name = "f" + std::to_string(i) + ".tif";
                 capture.finished(name);  // written and closed at once
                 fixtures::writeBytes(capture / name, {1, 2, 3});
             }
         },
         [] {
             std::vector<std::string> names;
             for (int i = 0; i < 300; ++i) {
                 names.push_back("f" + std::to_string(i) + ".tif");
             }
             return names;
         }()},
        {"one that vanishes half-written, and files the watch leaves alone",
         {kSettle},
         [](Capture& capture) {
             {
                 std::ofstream out(capture / "gone.tif", std::ios::binary);
                 // The file lies quiet for longer than the settle while still open, then goes. It
                 // is not in the expected names, so giving it out at any point fails the case.
                 Capture::writePieces(out, 2, 2 * kSettle);
                 fs::remove(capture / "gone.tif");
             }
             fixtures::writeBytes(capture / "notes.txt", {'x'});
             // tifOrSer would take this one for its extension; it is the watch itself that must
             // pass over names with a leading dot.
             fixtures::writeBytes(capture / ".hidden.tif", {'x'});
             capture.finished("d.tif");
             fixtures::writeBytes(capture / "d.tif", {'x'});
         },
         {"d.tif"}},
        {"the folder removed and made again",
         {kSettle},
         [](Capture& capture) {
             fs::remove_all(capture.folder());
             // Two settles without the folder, so that its loss can be reported before it is back.
             std::this_thread::sleep_for(2 * kSettle);
             fs::create_directory(capture.folder());
             capture.finished("e.tif");
             // Written right after the folder returns, perhaps before the watch has found it
             // again, so files already inside must be picked up too.
             fixtures::writeBytes(capture / "e.tif", {'x'});
         },
         {"e.tif"},
         {WatchNews::FolderGone, WatchNews::FolderBack}},
    };
    for (const Case& c : cases) {
        fixtures::TempFolder root;
        // A folder inside the temporary one, so that a case can remove and remake it while the
        // root stays.
        const fs::path folder = root / "night";
        fs::create_directory(folder);
        const Seen seen = watchWhile(folder, c.timing, c.write, c.given.size());
        std::map<std::string, int> once;
        for (const std::string& name : c.given) {
            once[name] = 1;
        }
        EXPECT_EQ(seen.given, once) << c.what;
        EXPECT_EQ(seen.early, std::vector<std::string>()) << c.what;
        EXPECT_EQ(seen.news, c.news) << c.what;
    }
}

// Files there before the watch are given out once, those long unchanged at once; a second watch
// of the folder gives them out again, as what was given is its caller's to remember.
TEST(FolderWatch, TakesTheFilesAlreadyThere) {
    fixtures::TempFolder folder;
    for (const char* name : {"a.tif", "b.tif"}) {
        fixtures::writeBytes(folder / name, {'x'});
    }
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(folder / "a.tif", longAgo);
    // With 0 files expected the first loop of watchWhile is skipped, so both files must arrive
    // within the one settle after it. Nobody marks them finished, which puts them into early; that
    // list is not compared here.
    const Seen seen = watchWhile(
        folder.path(), {100ms}, [](Capture&) {}, 0);
    EXPECT_EQ(seen.given, (std::map<std::string, int>{{"a.tif", 1}, {"b.tif", 1}}));
}

}  // namespace
}  // namespace pyrelume
