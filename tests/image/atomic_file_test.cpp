#include "image/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/leftovers.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

TEST(WriteFileAtomically, WritesTheExactBytesAndNothingElse) {
    fixtures::TempFolder folder;
    const Bytes first = {0, 1, 2, 0xFF, '\n', '\r', 0};
    const Bytes second(100000, 0x5A);
    for (const Bytes& bytes : {first, second, Bytes{}}) {
        writeFileAtomically((folder / "out.png").string(), bytes);
        EXPECT_EQ(fixtures::readBytes(folder / "out.png"), bytes);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"out.png"});
    }
}

struct FailureCase {
    const char* name;
    const char* target;  // inside the test folder, which holds "file" and "folder/"
    const char* reason;
};

TEST(WriteFileAtomically, FailsWithTheReasonAndLeavesNoFile) {
    const FailureCase cases[] = {
        {"missing folder", "missing/out.png", "No such file or directory"},
        {"target is a folder", "folder", "Is a directory"},
        {"parent is a file", "file/out.png", "Not a directory"},
    };
    for (const FailureCase& c : cases) {
        fixtures::TempFolder folder;
        fs::create_directory(folder / "folder");
        fixtures::writeBytes(folder / "file", {1, 2, 3});
        const std::set<std::string> before = namesIn(folder.path());
        const std::string target = (folder / c.target).string();
        try {
            writeFileAtomically(target, Bytes{1, 2, 3});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const WriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + target + ": " + c.reason)
                << c.name;
        }
        EXPECT_EQ(namesIn(folder.path()), before) << c.name;
        EXPECT_EQ(fixtures::readBytes(folder / "file"), (Bytes{1, 2, 3})) << c.name;
    }
}

// Writing to /dev/full fails as a full disk does, with ENOSPC, and needs no root: the copy
// tells that fault apart from the others, and leaves the device it was pointed at alone.
TEST(CopyFile, CopiesTheBytesAndTellsAFullDeviceFromOtherFaults) {
    fixtures::TempFolder folder;
    const Bytes bytes(3 << 20, 0x5A);  // more than one round of the copy
    fixtures::writeBytes(folder / "from", bytes);
    copyFile((folder / "from").string(), (folder / "to").string());
    EXPECT_EQ(fixtures::readBytes(folder / "to"), bytes);

    const struct {
        std::string target;
        WriteFault fault;
        const char* reason;
    } cases[] = {
        {"/dev/full", WriteFault::NoSpace, "No space left on device"},
        {(folder / "missing" / "to").string(), WriteFault::Other, "No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            copyFile((folder / "from").string(), c.target);
            ADD_FAILURE() << c.target << ": no error";
        } catch (const WriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + c.target + ": " + c.reason);
            EXPECT_EQ(e.fault(), c.fault) << c.target;
        }
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"from", "to"}));
}

// A process stopped by a signal removes the temporaries of the writes under way, and no write
// makes a new one after that. In a child process: the lock is then held for good.
TEST(WriteFileAtomically, AnInterruptionLeavesNoTemporaryBehind) {
    fixtures::TempFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::thread([&folder] {
            const Bytes bytes(1 << 16, 7);
            for (int i = 0;; ++i) {
                try {
                    writeFileAtomically((folder / ("f" + std::to_string(i % 4))).string(), bytes);
                } catch (const WriteError&) {
                }
            }
        }).detach();
        // Writes under way, however busy the machine: the first has landed.
        for (int wait = 0; wait < 2000 && !fs::exists(folder / "f0"); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        removeLeftovers();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with(".")) {
                _exit(1);
            }
        }
        _exit(fs::exists(folder / "f0") ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace pyrelume
