#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/program_folders.h"

namespace pyrelume {

// `pyrelume-cli colorize-dir DIR [--palette NAME]`: batch colorization of a
// folder as a plain command. NAME is a palette item ("Bright", "Dark",
// "InvBG", "User1", "User2", "User3", any letter case); without it the
// palette chosen in the window last time is used. Progress goes to `out`
// (one line a file, or one line rewritten in place on a terminal), errors to
// `err`. Returns the exit status: 0 when every file was coloured.
int colorizeDirCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                       bool terminal, std::ostream& out, std::ostream& err);

}  // namespace pyrelume
