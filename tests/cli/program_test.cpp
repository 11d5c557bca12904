/*
 * Runs the command-line program and checks its exit status, output and error text, and that
 * settings declared in the code are really offered to the user. Most tests go through runProgram
 * or runCommand and inspect the captured streams afterwards. The last one needs the program alive
 * between two lines, so it forks and talks over pipes itself, where the order of closing the ends
 * matters.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/controls_command.h"
#include "fits_fixture.h"
#include "fixture_files.h"
#include "image/source16.h"
#include "pipeline/setting_declarations.h"
#include "script_harness.h"
#include "shell/control_catalog.h"

namespace pyrelume {
namespace {

// Each case must end with status 2, put its single line on the error stream and leave standard
// output empty, so a caller that pipes the output never receives a message as data. The first
// three cases fail on the command or option itself and pass no --home.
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
    // The line break and the spaces around the name match an entry in the command list, not a
    // mention of the word elsewhere in the help.
    for (const char* command : {"\n  script ", "\n  compose ", "\n  colorize-dir "}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command << help.out;
    }
}

TEST(Program, ListsEveryControlWithWhatAScriptMayDoWithIt) {
    fixtures::TempFolder home;
    const CommandRun run = runCommand(controlsCommand, home.path(), {});
    EXPECT_EQ(run.status, 0);
    // The line break put in front lets the first output line match like the others. The space
    // after the name keeps a control from being found through a longer name that begins with it.
    for (const ControlDesign& control : mainWindowControls()) {
        EXPECT_NE(("\n" + run.out).find("\n" + control.name + " "), std::string::npos)
            << control.name;
    }
    // One line of several kinds, compared to the letter, column padding included. A bare "-"
    // stands where a script can do nothing with the control.
    for (const char* line :
         {"\nCheckBoxGaussian        check-box    \"Gaussian Denoise\"  set: 0 or 1  (option "
          "--denoise)\n",
          "\nRadioGroupSavings       radio-group  \"Save as ...\"  set: -1 (none), 0 (JPG & PNG), "
          "1 (JPG), 2 (PNG), 3 (BMP)  (option --format)\n",
          "\nPanelAutoLimb           panel        \"Auto Limb\"  click\n",
          "\nPanelBG                 panel        \"Background:\"  -\n",
          "\nCameraBit               edit         \"14\"  set: any text  (option "
          "--camera-bit)\n"}) {
        EXPECT_NE(("\n" + run.out).find(line), std::string::npos) << line;
    }
    EXPECT_EQ(runCommand(controlsCommand, home.path(), {"extra"}).status, 2);
}

// Every declared setting is an option of each command its declaration names, its negation
// too, and the controls listing names the option of every stored control. (A command may have
// options of its own besides, as sharpen has its --format of the formats it writes.)
TEST(Program, OffersEveryDeclaredSettingWhereItsDeclarationSays) {
    fixtures::TempFolder home;
    const std::pair<const char*, SettingCommand> commands[] = {
        {"compose", kComposeCommand},
        {"sharpen", kSharpenCommand},
        {"colorize-dir", kColorizeDirCommand},
        {"stack", kStackCommand}};
    const CommandRun controls = runCommand(controlsCommand, home.path(), {});
    for (const auto& [name, command] : commands) {
        const CommandRun help = runProgram(home.path(), std::string(name) + " --help");
        ASSERT_EQ(help.status, 0) << name;
        for (const Setting& setting : runSettings()) {
            // An option must be followed by a space, or by a comma when its negation comes next;
            // otherwise a longer option with the same beginning would count as a match.
            const bool offered = help.out.find("  " + setting.option + " ") != std::string::npos ||
                                 help.out.find("  " + setting.option + ",") != std::string::npos;
            // The mask says which commands a setting belongs to. Where the bit is not set nothing
            // is asserted, not even absence.
            if ((setting.commands & command) == 0) {
                continue;
            }
            EXPECT_TRUE(offered) << name << " " << setting.option;
            if (!setting.negation.empty()) {
                EXPECT_NE(help.out.find(", " + setting.negation), std::string::npos)
                    << name << " " << setting.negation;
            }
        }
    }
    for (const Setting& setting : runSettings()) {
        // Settings marked ByHand are left out, so the listing need not name an option for them.
        if (setting.storedByWindow() && setting.window != WindowStore::ByHand) {
            EXPECT_NE(controls.out.find("(option " + setting.option + ")"), std::string::npos)
                << setting.option;
        }
    }
}

// The program opens its FITS library only when a FITS file is read: the whole way from the
// command line to the result must work without the library linked in.
TEST(Program, ReadsAFitsFile) {
    fixtures::TempFolder folder;
    fixtures::FitsFixture fits;
    fits.axes = {8, 6};
    // The values run from 0 to 47000 in steps of 1000, so a value tells its own position.
    for (int i = 0; i < 48; ++i) {
        fits.values.push_back(1000.0 * i);
    }
    fixtures::writeFits(folder / "sun.fits", fits);
    const CommandRun run = runProgram(
        folder.path(), "sharpen --unsharp 1:0 --format tif " + (folder / "sun.fits").string());
    ASSERT_EQ(run.status, 0) << run.err;
    const Image16 written = decodeSource16((folder / "processed" / "Sharpened-sun.tif").string());
    EXPECT_EQ(written.width(), 8);
    // Position 5 x 8 + 7 = 47 holds 47 x 1000. It must come through reading, sharpening with 1:0
    // and writing unchanged.
    EXPECT_EQ(written.row(5)[7], 47000);
}

// The answer to a script line reaches a pipe before the next line is written.
TEST(Program, AScriptFedLineByLineIsAnsweredLineByLine) {
    fixtures::TempFolder home;
    const std::string program = std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli";
    int toScript[2], fromScript[2];
    ASSERT_EQ(pipe(toScript), 0);
    ASSERT_EQ(pipe(fromScript), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child takes the pipes as its standard input and output, then closes the four original
    // descriptors. If it kept its copy of toScript[1], it would hold its own input open and never
    // see the end of it.
    if (child == 0) {
        dup2(toScript[0], 0);
        dup2(fromScript[1], 1);
        for (const int fd : {toScript[0], toScript[1], fromScript[0], fromScript[1]}) {
            close(fd);
        }
        execl(program.c_str(), program.c_str(), "--home", home.path().c_str(), "script", "-",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the test process's exit
        // handlers or flushing its buffers a second time, and 127 fails the status check below.
        _exit(127);
    }
    // The parent drops the child's ends. With its own copy of fromScript[1] still open, a child
    // that died would not show up as the end of the stream.
    close(toScript[0]);
    close(fromScript[1]);
    // The line is 9 bytes long with its line break. The write end stays open afterwards, so an
    // answer held back in a buffer until the input ends would not arrive.
    ASSERT_EQ(write(toScript[1], "print BG\n", 9), 9);
    pollfd ready{fromScript[0], POLLIN, 0};
    char answer[64] = {};
    ssize_t got = 0;
    // Waits at most 60 seconds. On a timeout got stays 0 and the comparison fails on an empty
    // answer instead of the test hanging in read.
    if (poll(&ready, 1, 60000) == 1) {
        got = read(fromScript[0], answer, sizeof answer - 1);
    }
    // This is the end of input the script waits for. It must come before waitpid, or parent and
    // child would wait for each other.
    close(toScript[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(fromScript[0]);
    // read returns -1 on failure; cast to size_t that would be an enormous length, so it is raised
    // to 0 first.
    EXPECT_EQ(std::string(answer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "BG: text=\"5\" enabled=1\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace pyrelume
