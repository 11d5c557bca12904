#include <gtest/gtest.h>

#include "fixture_files.h"
#include "script_harness.h"

namespace pyrelume {
namespace {

TEST(Program, AnswersWhatItCannotRunInOneLine) {
    fixtures::TempFolder folder;
    const std::string home = "--home " + folder.path().string() + " ";
    const struct {
        std::string arguments;
        int status;
        std::string err;
    } cases[] = {
        {"", 2, "pyrelume-cli: no command given (see pyrelume-cli --help)\n"},
        {"frobnicate x", 2, "pyrelume-cli: unknown command frobnicate (see pyrelume-cli --help)\n"},
        {"--frobnicate script -", 2,
         "pyrelume-cli: unknown option --frobnicate (see pyrelume-cli --help)\n"},
        {home + "script", 2,
         "pyrelume-cli script: FILE is required (see pyrelume-cli script --help)\n"},
        {home + "script " + folder.path().string(), 2,
         "pyrelume-cli script: cannot read " + folder.path().string() + ": it is a folder\n"},
        {home + "script " + (folder / "none.txt").string(), 2,
         "pyrelume-cli script: cannot read " + (folder / "none.txt").string() + "\n"},
        {home + "compose a.tif --camera-bit 9", 2,
         "pyrelume-cli compose: --camera-bit: \"9\" is not one of 8, 10, 12, 14, 16 (see "
         "pyrelume-cli compose --help)\n"},
    };
    for (const auto& c : cases) {
        const CommandRun run = runProgram(folder.path(), c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST(Program, TellsItsVersionAndCommands) {
    fixtures::TempFolder folder;
    const CommandRun version = runProgram(folder.path(), "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pyrelume-cli 1.41\n");
    const CommandRun help = runProgram(folder.path(), "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"\n  script ", "\n  compose ", "\n  colorize-dir "}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command << help.out;
    }
}

}  // namespace
}  // namespace pyrelume
