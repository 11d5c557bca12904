/*
 * Drives SettingsFile against real files in a temporary folder that each test makes for itself.
 * Tests of reading put raw text in place with writeText and ask for values through the object;
 * tests of writing go the other way and compare the whole file, read back by readText. The object
 * is built before its file exists, so a read has to go by what the file holds at that moment.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "fixture_files.h"
#include "image/errors.h"

namespace pyrelume {
namespace {

using fixtures::TempFolder;

// A file that cannot be opened comes back as an empty string, the same as an empty file.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode keeps the "\r\n" line ends of the test texts byte for byte. Old content is replaced,
// and the temporary stream closes at the end of the statement, so the next read sees all the text.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsFile, MissingFileSectionOrKeyGivesTheFallback) {
    TempFolder folder;
    SettingsFile settings(folder / "app.ini");
    EXPECT_EQ(settings.readString("Controls", "BG", "5"), "5");
    // The same object has already answered for a missing file; now the file exists but lacks the
    // section.
    writeText(settings.path(), "[Other]\nBG=9\n");
    EXPECT_EQ(settings.readString("Controls", "BG", "5"), "5");
    EXPECT_EQ(settings.readInteger("Controls", "RadioGroup1", 1), 1);
}

TEST(SettingsFile, ReadsValueFormsAsStored) {
    TempFolder folder;
    SettingsFile settings(folder / "app.ini");
    writeText(
        settings.path(),
        "; written by hand\r\n[controls]\r\n  CameraBit = 12 \r\nEditKmPix=\r\nA=0x1F\r\n"
        "B=abc\r\nC=-5\r\nD=2\r\nE=0\r\nF=\"quoted text\"\r\n[Settings]\r\nLastDir=/data/sun\r\n");
    // Section and key match whatever their case, and the blanks around key and value are dropped:
    // "  CameraBit = 12 " gives "12".
    EXPECT_EQ(settings.readString("Controls", "camerabit", "14"), "12");
    EXPECT_EQ(settings.readString("Controls", "EditKmPix", "x"), "");  // present but empty
    EXPECT_EQ(settings.readString("Controls", "F", ""), "quoted text");
    EXPECT_EQ(settings.readString("Settings", "LastDir", ""), "/data/sun");
    EXPECT_EQ(settings.readInteger("Controls", "A", 0), 31);
    // Text that is no number gives the fallback, 7 here, while 0x1F is read as hexadecimal: 31.
    EXPECT_EQ(settings.readInteger("Controls", "B", 7), 7);
    EXPECT_EQ(settings.readInteger("Controls", "C", 7), -5);
    EXPECT_TRUE(settings.readBool("Controls", "D", false));
    EXPECT_FALSE(settings.readBool("Controls", "E", true));
    // Any number but 0 counts as true, as D=2 shows; "abc" is no number, so the fallback decides.
    EXPECT_TRUE(settings.readBool("Controls", "B", true));
}

TEST(SettingsFile, LongValuesAreCutAndGarbageIsHarmless) {
    TempFolder folder;
    SettingsFile settings(folder / "app.ini");
    const std::string huge(5000, 'x');
    writeText(settings.path(), std::string("\x01\xff garbage\n[[[\n=\n") + "[S]\nK=" + huge + "\n");
    // Of the 5000 characters stored, the first 2047 are returned.
    EXPECT_EQ(settings.readString("S", "K", ""), huge.substr(0, 2047));
    writeText(settings.path(), std::string(100000, '\n') + "no sections at all=1\n");
    EXPECT_EQ(settings.readString("S", "no sections at all", "d"), "d");
}

TEST(SettingsFile, WritesReplaceAddAndKeepTheRest) {
    TempFolder folder;
    SettingsFile settings(folder / "app.ini");
    settings.writeString("Settings", "LastDir", "/one");
    settings.writeString("Controls", "CameraBit", "12");
    settings.writeInteger("Controls", "RadioGroup1", 3);
    settings.writeBool("Controls", "CheckBoxGaussian", false);
    // An existing key is replaced in its place, and the new key Other joins the end of [Settings],
    // although [Controls] follows it by now.
    settings.writeString("Settings", "LastDir", "/two");
    settings.writeString("Settings", "Other", "x");
    EXPECT_EQ(readText(settings.path()),
              "[Settings]\nLastDir=/two\nOther=x\n"
              "[Controls]\nCameraBit=12\nRadioGroup1=3\nCheckBoxGaussian=0\n");

    writeText(settings.path(), "# mine\n[CONTROLS]\nbg = 4\n\n[Z]\nq=1\n");
    // The section header keeps its own spelling, but the key's line is rewritten in the caller's:
    // "bg = 4" becomes "BG=6". The next new key goes above the blank line that closes the section.
    settings.writeString("Controls", "BG", "6");
    settings.writeString("Controls", "EditSuffix", "-x");
    EXPECT_EQ(readText(settings.path()), "# mine\n[CONTROLS]\nBG=6\nEditSuffix=-x\n\n[Z]\nq=1\n");

    // A value the file already holds leaves the file as it was, down to its time stamp.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // An hour back is far enough that a rewrite shows even on a file system with coarse time
    // stamps.
    std::filesystem::last_write_time(settings.path(), stamp);
    settings.writeString("Controls", "BG", "6");
    EXPECT_EQ(std::filesystem::last_write_time(settings.path()), stamp);
    settings.writeString("Controls", "BG", "7");
    EXPECT_NE(std::filesystem::last_write_time(settings.path()), stamp);
}

TEST(SettingsFile, AFailedWriteSaysWhereAndLeavesTheFileWhole) {
    TempFolder folder;
    SettingsFile settings(folder / "app.ini");
    settings.writeString("S", "K", "before");
    // The folder does not exist, and writing must report that rather than create it.
    SettingsFile unwritable(folder / "missing-folder" / "app.ini");
    try {
        unwritable.writeString("S", "K", "v");
        FAIL() << "no error";
    } catch (const WriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to write to " + (folder / "missing-folder" / "app.ini").string());
    }
    // A folder standing where the file should be cannot be replaced either.
    std::filesystem::create_directory(folder / "dir.ini");
    EXPECT_THROW(SettingsFile(folder / "dir.ini").writeString("S", "K", "v"), WriteError);
    EXPECT_EQ(readText(settings.path()), "[S]\nK=before\n");
}

}  // namespace
}  // namespace pyrelume
