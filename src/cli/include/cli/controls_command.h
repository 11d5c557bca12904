#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "shell/program_folders.h"

namespace pyrelume {

// `pyrelume-cli controls`: every control of the main window a session script can name, one a
// line: name, kind, caption in quotes and what a script may do with it (the values `set`
// takes, or `click`).
int controlsCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                    bool terminal, std::ostream& out, std::ostream& err);

}  // namespace pyrelume
