#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "image/atomic_file.h"
#include "image/errors.h"
#include "shell/settings_file.h"
#include "small_tmpfs.h"

// Every file the program writes goes through writeFileAtomically or the settings file's
// rewrite. On a full disk either must fail with its own message and leave the file under
// its final name as it was, complete, or absent, with no temporary beside it.

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDiskBytes = 64 * 1024;

struct Writer {
    const char* name;
    // Writes a file of about `bytes` bytes to `path`.
    std::function<void(const fs::path& path, std::size_t bytes)> write;
    // The message of the error a failed write throws.
    std::function<std::string(const fs::path& path)> failure;
};

const Writer kWriters[] = {
    {"writeFileAtomically",
     [](const fs::path& path, std::size_t bytes) {
         writeFileAtomically(path.string(), std::vector<std::uint8_t>(bytes, 0xA5));
     },
     [](const fs::path& path) {
         return "Cannot create file " + path.string() + ": No space left on device";
     }},
    {"SettingsFile::writeString",
     [](const fs::path& path, std::size_t bytes) {
         SettingsFile(path).writeString("Controls", "EditSuffix", std::string(bytes, 'x'));
     },
     [](const fs::path& path) { return "Unable to write to " + path.string(); }},
};

struct FullDiskCase {
    const char* name;
    std::size_t earlierBytes;  // 0: no earlier file
    std::size_t bytes;         // the write that does not fit
};

const FullDiskCase kCases[] = {
    {"larger than the disk, no earlier file", 0, 2 * kDiskBytes},
    {"larger than the disk over an earlier file", 1000, 2 * kDiskBytes},
    // Would fit in place of the earlier file, but not beside it.
    {"fits the disk but not beside the earlier file", 40 * 1024, 30 * 1024},
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(FullDisk, AFailedWriteLeavesTheEarlierFileOrNone) {
    for (const Writer& writer : kWriters) {
        for (const FullDiskCase& c : kCases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            const fixtures::SmallTmpfs disk(kDiskBytes);
            if (!disk.mounted()) {
                GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
            }
            const fs::path file = disk / "pyrelume.ini";
            std::set<std::string> expectedNames;
            std::string earlier;
            if (c.earlierBytes != 0) {
                writer.write(file, c.earlierBytes);
                earlier = contents(file);
                expectedNames = {"pyrelume.ini"};
            }
            try {
                writer.write(file, c.bytes);
                ADD_FAILURE() << "the write did not fail";
            } catch (const WriteError& error) {
                EXPECT_EQ(error.what(), writer.failure(file));
            }
            EXPECT_EQ(namesIn(disk.path()), expectedNames);
            if (c.earlierBytes != 0) {
                EXPECT_EQ(contents(file), earlier);
            }
            // Nothing of the failed write still takes room.
            writer.write(file, kDiskBytes / 4);
            EXPECT_EQ(namesIn(disk.path()), std::set<std::string>{"pyrelume.ini"});
        }
    }
}

}  // namespace
}  // namespace pyrelume
